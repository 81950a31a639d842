// SPDX-License-Identifier: GPL-3.0-or-later
// Reading with the real espeak-ng engine through a PulseAudio null sink: the recording has
// speech, the paragraph pauses are heard as silences of about ParDelay (plus the engine's own
// silence), and the highlighted words follow the sound. A second case takes a screenshot in the
// middle of a long reading and looks for the spoken word in the spoken-word colour near the
// middle of the editor. ctest runs this under Xvfb and scripts/with-pulse.sh.

#include "testsupport/AppFixture.h"

#include "components/widgets/TSpeedButton.h"
#include "reading/pmUSentences.h"
#include "testsupport/SinkRecorder.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

constexpr int kRate = 22050;
constexpr int kWindowMs = 10;

// One flag per 10 ms window: whether it holds sound.
std::vector<bool> SoundWindows(const std::vector<qint16> &s) {
    const size_t n = kRate * kWindowMs / 1000;
    std::vector<bool> out;
    for (size_t i = 0; i + n <= s.size(); i += n) {
        double sum = 0;
        for (size_t j = i; j < i + n; ++j)
            sum += double(s[j]) * s[j];
        out.push_back(std::sqrt(sum / double(n)) > 300);
    }
    return out;
}

struct Segment {
    int StartMs, EndMs;
};

// Runs of sound separated by at least minGapMs of silence.
std::vector<Segment> Segments(const std::vector<bool> &w, int minGapMs) {
    std::vector<Segment> out;
    int lastSound = -100000;
    for (int i = 0; i < int(w.size()); ++i) {
        if (!w[size_t(i)])
            continue;
        const int ms = i * kWindowMs;
        if (out.empty() || ms - lastSound > minGapMs)
            out.push_back({ms, ms + kWindowMs});
        out.back().EndMs = ms + kWindowMs;
        lastSound = ms;
    }
    return out;
}

bool SoundAvailable() {
    return qEnvironmentVariable("LECTAVO_NO_PULSE") != QLatin1String("1") &&
           !qEnvironmentVariableIsEmpty("LECTAVO_PULSE_SINK");
}

} // namespace

class TestReadingSound : public QObject {
    Q_OBJECT
private:
    // The real speech component: espeak-ng into the desktop's sound (the null sink).
    std::unique_ptr<TfrmMain> StartReal(ProgramFolder &dir) {
        TStartParams p;
        p.ProgramDir = dir.Path();
        p.ScreenSize = QSize(1024, 768);
        auto form = std::make_unique<TfrmMain>(p);
        form->FormCreate();
        form->show();
        return form;
    }

private Q_SLOTS:
    void initTestCase() {
        if (!SoundAvailable())
            QSKIP("No PulseAudio null sink (run through scripts/test.sh, which starts one; "
                  "scripts/with-pulse.sh says why it could not): real-sound reading skipped.");
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("No X display (run through scripts/test.sh, which starts Xvfb).");
    }

    void paragraphsAreHeardWithPausesAndHighlightFollowsSound() {
        ProgramFolder dir;
        dir.Write(QStringLiteral("lvPlus.ini"), QStringLiteral("[Current]\nParDelay=900\n"));
        auto form = StartReal(dir);
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->PlusMemo1->Lines().SetText(QStringLiteral("The first paragraph is short.\r\n"
                                                        "Here comes the second one now.\r\n"
                                                        "And the third closes the text."));
        struct Highlight {
            qint64 AtMs;
            int Par;
            QString Word;
        };
        std::vector<Highlight> highlights;
        SinkRecorder rec(kRate);
        QVERIFY2(rec.Start(250), "parec did not record from the null sink");
        const QMetaObject::Connection onWord =
            connect(form->TTS1.get(), &TTTS::OnWordPosition, this, [&] {
                highlights.push_back(
                    {rec.Now(), form->PlusMemo1->Model().ParagraphAt(form->PlusMemo1->SelStart()),
                     form->PlusMemo1->SelText()});
            });
        // A failed check returns early with the reading still running: the word handler must
        // not outlive the recorder and the list it writes to.
        const auto disconnectFirst = qScopeGuard([&] { disconnect(onWord); });
        QTest::mouseClick(form->sbtnVCRPlay, Qt::LeftButton);
        QVERIFY(form->FReading);
        QVERIFY(QTest::qWaitFor([&] { return !form->FReading; }, 30000));
        QTest::qWait(300);
        const std::vector<qint16> samples = rec.Stop();

        const std::vector<Segment> segs = Segments(SoundWindows(samples), 600);
        QCOMPARE(int(segs.size()), 3); // three paragraphs, two long pauses between them
        for (int i = 0; i < 2; ++i) {
            const int gap = segs[size_t(i) + 1].StartMs - segs[size_t(i)].EndMs;
            qInfo("pause %d: %d ms of silence", i + 1, gap);
            QVERIFY2(gap >= 900 && gap <= 1900, qPrintable(QString::number(gap)));
        }
        // The first highlighted word of each paragraph comes as its sound begins.
        QVERIFY(highlights.size() >= 12);
        for (int par = 0; par < 3; ++par) {
            const auto it = std::find_if(highlights.begin(), highlights.end(),
                                         [par](const Highlight &h) { return h.Par == par; });
            QVERIFY(it != highlights.end());
            const qint64 delta = it->AtMs - segs[size_t(par)].StartMs;
            qInfo("paragraph %d: first word \"%s\" highlighted %lld ms after its sound began", par,
                  qPrintable(it->Word), static_cast<long long>(delta));
            QVERIFY2(delta > -150 && delta < 250, qPrintable(QString::number(delta)));
        }
        // Every highlight falls inside the sound of its paragraph.
        for (const Highlight &h : highlights)
            QVERIFY(h.AtMs >= segs[size_t(h.Par)].StartMs - 150 &&
                    h.AtMs <= segs[size_t(h.Par)].EndMs + 150);
    }

    void screenshotInTheMiddleOfALongReading() {
        ProgramFolder dir;
        dir.Write(QStringLiteral("lvPlus.ini"), QStringLiteral("[Current]\nParDelay=50\n"));
        auto form = StartReal(dir);
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QString text;
        for (int i = 1; i <= 120; ++i)
            text += QStringLiteral("This is sentence number %1 of a long text. ").arg(i) +
                    (i % 3 == 0 ? QStringLiteral("\r\n") : QString());
        form->PlusMemo1->Lines().SetText(text);
        QTest::mouseClick(form->sbtnVCRPlay, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return form->PlusMemo1->SelLength() > 0; }, 10000));
        for (int i = 0; i < 70; ++i)
            form->btnFastForwardClick();
        // Wait for a word of the new sentence to be highlighted and the scroll to settle.
        const int target = form->FSentences->GetStart();
        QVERIFY(QTest::qWaitFor(
            [&] { return form->PlusMemo1->SelStart() >= target && form->PlusMemo1->SelLength(); },
            10000));
        QTest::qWait(700);
        const QString shot = QStringLiteral(LECTAVO_BINARY_DIR "/Testing/reading.png");
        QVERIFY(QProcess::execute(QStringLiteral("import"),
                                  {QStringLiteral("-window"), QStringLiteral("root"), shot}) == 0);
        form->btnResetClick();
        const QImage img(shot);
        QVERIFY(!img.isNull());
        // The editor's area on the screen; look for the spoken-word yellow in it.
        const QRect editor(form->PlusMemo1->viewport()->mapToGlobal(QPoint(0, 0)),
                           form->PlusMemo1->viewport()->size());
        int count = 0;
        qint64 sumY = 0;
        for (int y = editor.top(); y <= editor.bottom(); ++y)
            for (int x = editor.left(); x <= editor.right(); ++x)
                if (img.pixel(x, y) == qRgb(255, 255, 0)) {
                    ++count;
                    sumY += y - editor.top();
                }
        QVERIFY2(count > 30, "no spoken word in the spoken-word colour on the screen");
        const qint64 meanY = sumY / count;
        qInfo("spoken word at %lld of %d pixels of editor height", static_cast<long long>(meanY),
              editor.height());
        QVERIFY(meanY > editor.height() / 4 && meanY < editor.height() * 3 / 4);
    }
};

LECTAVO_APP_TEST_MAIN(TestReadingSound)
#include "test_reading_sound.moc"
