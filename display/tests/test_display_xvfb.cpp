// SPDX-License-Identifier: GPL-3.0-or-later
// The low-vision scheme on a real X display (the test command's Xvfb) during a reading: a
// screenshot of the whole screen must show a black editor with white text and the spoken word
// on red. The picture stays in the build's Testing folder to be looked at.

#include "testsupport/AppFixture.h"

#include "app/SettingsFile.h"
#include "components/widgets/TAbVSlider.h"
#include "components/widgets/TSpeedButton.h"

#include <QImage>
#include <QProcess>
#include <QTest>

using namespace lectavo;
using namespace lectavo::testing;

class TestDisplayXvfb : public WindowTest {
    Q_OBJECT
private Q_SLOTS:
    void lowVisionSchemeDuringReading() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X display: run under xvfb-run (scripts/test.sh)");
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->AutoSpeak = false;
        m_form = m_dir->Start();
        F().ShowAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&F()));
        // What the options dialog's low-vision button sets, applied as it does on closing.
        F().FDisplayScheme.TextFont.Name = QStringLiteral("Arial");
        F().FDisplayScheme.TextFont.Size = 36;
        F().FDisplayScheme.TextFont.Color = 0xFFFFFF;
        F().FDisplayScheme.Background = 0;
        F().FDisplayScheme.SpokenWordColor = 255;
        F().ApplyDisplayScheme();
        QCOMPARE(int(F().SliderFontSize->Value()), 36);

        Memo().Lines().SetText(QStringLiteral("Reading aloud in large letters."));
        QTest::mouseClick(F().sbtnVCRPlay, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return m_dir->Engine->Busy(); }, kWait));
        m_dir->Engine->EmitWord(8); // "aloud"
        QTRY_COMPARE(Memo().SelText(), QStringLiteral("aloud"));
        QTest::qWait(300); // let it paint

        const QString shot = QStringLiteral(LECTAVO_BINARY_DIR "/Testing/low-vision-reading.png");
        QDir().mkpath(QStringLiteral(LECTAVO_BINARY_DIR "/Testing"));
        QCOMPARE(QProcess::execute(QStringLiteral("import"),
                                   {QStringLiteral("-window"), QStringLiteral("root"), shot}),
                 0);
        const QImage img(shot);
        QVERIFY(!img.isNull());
        const QRect editor(Memo().viewport()->mapToGlobal(QPoint(0, 0)), Memo().viewport()->size());
        int black = 0, white = 0, red = 0;
        for (int y = editor.top(); y <= editor.bottom(); ++y)
            for (int x = editor.left(); x <= editor.right(); ++x) {
                const QRgb p = img.pixel(x, y);
                if (p == qRgb(0, 0, 0))
                    ++black;
                else if (p == qRgb(255, 255, 255))
                    ++white;
                else if (p == qRgb(255, 0, 0))
                    ++red;
            }
        const int area = editor.width() * editor.height();
        QVERIFY2(black > area / 2,
                 qPrintable(QStringLiteral("black %1 of %2").arg(black).arg(area)));
        QVERIFY2(white > 200, qPrintable(QStringLiteral("white %1").arg(white)));
        QVERIFY2(red > 200, qPrintable(QStringLiteral("red %1").arg(red)));
        F().btnResetClick();
    }
};

LECTAVO_APP_TEST_MAIN(TestDisplayXvfb)
#include "test_display_xvfb.moc"
