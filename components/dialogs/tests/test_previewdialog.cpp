// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/core/TextCodec.h"
#include "components/dialogs/PBOpenPreviewDialog.h"
#include "reading/LVUXLang.h"
#include "reading/LVUXLangUI.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lectavo;

namespace {

QString MakePicture(const QString &path, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(path, "PNG");
    return path;
}

// Runs f on the modal dialog once it is shown.
template <typename F> void OnModalDialog(F f) {
    QTimer::singleShot(0, [f] {
        auto *dialog = qobject_cast<TPBOpenPreviewDialog *>(QApplication::activeModalWidget());
        // QVERIFY here returns from this lambda only, so a missing dialog skips the steps below
        // without closing anything.
        QVERIFY(dialog);
        f(dialog);
        // The single shot at 0 ms runs inside the modal loop that Execute() starts, so by then the
        // dialog is the active modal widget.
        if (dialog->isVisible()) // a check above failed: do not leave the test waiting
            dialog->reject();
    });
}

} // namespace

class TestPreviewDialog : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Each description|pattern pair becomes "Description (patterns)": ';' turns into a space,
    // "*.*" into "*", and any parenthesised list already in the description is replaced by the
    // patterns.
    void convertFilter_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("converted");
        QTest::newRow("documents")
            << "Lectavo files (*.lvux, *.lvps, *.txt)|*.lvux;*.lvps;*.txt|All files|*.*"
            << QStringList{"Lectavo files (*.lvux *.lvps *.txt)", "All files (*)"};
        QTest::newRow("text") << "Text files (*.txt)|*.txt|All files (*.*)|*.*"
                              << QStringList{"Text files (*.txt)", "All files (*)"};
        // "Lonely" has no pattern after it, so the pair is incomplete and is dropped.
        QTest::newRow("odd count drops the last")
            << "Pictures|*.png|Lonely" << QStringList{"Pictures (*.png)"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void convertFilter() {
        QFETCH(QString, filter);
        QFETCH(QStringList, converted);
        QCOMPARE(TPBOpenPreviewDialog::ConvertFilter(filter), converted);
    }

    void previewPane() {
        const QString big = MakePicture(m_dir.filePath("big.png"), QSize(400, 200));
        const QString small = MakePicture(m_dir.filePath("small.png"), QSize(32, 32));
        const QString text = m_dir.filePath("note.txt");
        const QString page = m_dir.filePath("page.lvux");
        QVERIFY(WriteTextFile(text, QStringLiteral("Plain words\nsecond line")));
        QVERIFY(WriteTextFile(page, QStringLiteral("own preview")));

        TPBOpenPreviewDialog dialog;
        dialog.SetPreviewExtensions({"htm", "html", "lvux"});
        // The handler puts the extension before the file's text, so the "lvux:" prefix checked
        // below proves the dialog showed the handler's text for an extension set with
        // SetPreviewExtensions instead of reading the file itself.
        connect(&dialog, &TPBOpenPreviewDialog::Preview, &dialog, [&](const QString &ext) {
            QString content;
            ReadTextFile(dialog.PreviewFile(), content);
            dialog.SetPreviewText(ext + u':' + content);
        });

        dialog.UpdatePreview(big); // scaled into the pane, proportions kept
        QVERIFY(dialog.PreviewIsPicture());
        const QSize shown = dialog.PreviewPictureSize();
        // 400x200 keeps its 2:1 ratio when scaled, and its width stays within 220.
        QCOMPARE(shown.width(), 2 * shown.height());
        QVERIFY(shown.width() <= 220);

        dialog.UpdatePreview(small); // scaling on: enlarged to the pane
        QVERIFY(dialog.PreviewPictureSize().width() > 32);
        // With scaling off, the 32x32 picture keeps its own size and is not enlarged.
        dialog.SetScaling(false);
        dialog.UpdatePreview(small);
        QCOMPARE(dialog.PreviewPictureSize(), QSize(32, 32));

        dialog.UpdatePreview(text);
        QVERIFY(!dialog.PreviewIsPicture());
        QCOMPARE(dialog.PreviewedText(), QStringLiteral("Plain words\nsecond line"));

        dialog.UpdatePreview(page);
        QCOMPARE(dialog.PreviewedText(), QStringLiteral("lvux:own preview"));

        // A folder clears PreviewFile(), and after SetShowPreview(false) a text file previews
        // nothing.
        dialog.UpdatePreview(m_dir.path()); // a folder shows nothing
        QCOMPARE(dialog.PreviewFile(), QString());
        dialog.SetShowPreview(false);
        dialog.UpdatePreview(text);
        QCOMPARE(dialog.PreviewedText(), QString());
    }

    void executeReturnsTheChosenFile() {
        const QString file = MakePicture(m_dir.filePath("pick.png"), QSize(10, 10));
        TPBOpenPreviewDialog dialog;
        dialog.SetFilter(QStringLiteral("Pictures|*.png|All files|*.*"));
        dialog.SetInitialDir(m_dir.path());
        OnModalDialog([&](TPBOpenPreviewDialog *d) {
            // Canonical paths are compared because the temporary folder may be reached through a
            // symbolic link.
            QCOMPARE(QDir(d->directory()).canonicalPath(), QDir(m_dir.path()).canonicalPath());
            QVERIFY(d->findChild<QWidget *>(QStringLiteral("previewPane"))->isVisible());
            d->selectFile(file);
            // QTRY_COMPARE polls, because the preview follows the selection through the dialog's
            // own signals.
            QTRY_COMPARE(QFileInfo(d->PreviewFile()).fileName(), QStringLiteral("pick.png"));
            QVERIFY(d->PreviewIsPicture());
            // The slot is invoked by name through the meta-object, the same way a button press
            // would reach it.
            QMetaObject::invokeMethod(d, "accept");
        });
        QVERIFY(dialog.Execute());
        QCOMPARE(QFileInfo(dialog.FileName()).canonicalFilePath(),
                 QFileInfo(file).canonicalFilePath());
        // After a cancel, FileName() of this dialog is empty.
        OnModalDialog([](TPBOpenPreviewDialog *d) { d->reject(); });
        QVERIFY(!dialog.Execute());
        QCOMPARE(dialog.FileName(), QString());
    }

    // The voice's face chosen through the dialog: it opens in the Language folder, offers only
    // pictures, and the chosen file is copied there.
    void chooseScreenImageThroughTheDialog() {
        // The trailing '/' lets file names be appended directly, as on the next lines.
        const QString language = m_dir.filePath("Language") + u'/';
        const QString elsewhere = m_dir.filePath("elsewhere") + u'/';
        QVERIFY(QDir().mkpath(language) && QDir().mkpath(elsewhere));
        // The ini defines one language with one voice, which LanguageList() then holds as
        // Objects(0)->Voices(0).
        QVERIFY(WriteTextFile(language + "lvplusLanguage.ini",
                              QStringLiteral("[English]\nNoVoices=1\nScreenName1=Sam\n")));
        const QString face = MakePicture(elsewhere + "face.png", QSize(24, 24));
        SetLanguageFolder(language);
        // With no last picture folder set, the dialog is expected to open in the Language folder.
        SetLastPictureFolder(QString());
        TLVUXVoice *voice = LanguageList().Objects(0)->Voices(0);

        OnModalDialog([&](TPBOpenPreviewDialog *d) {
            QCOMPARE(QDir(d->directory()).canonicalPath(), QDir(language).canonicalPath());
            QCOMPARE(d->nameFilters().size(), 1);
            QVERIFY(d->nameFilters().constFirst().contains(QStringLiteral("*.png")));
            d->selectFile(face);
            QMetaObject::invokeMethod(d, "accept");
        });
        // A successful choice copies the picture into the Language folder and stores only its file
        // name on the voice.
        QVERIFY(ChooseScreenImage(*voice));
        QVERIFY(QFile::exists(language + "face.png"));
        QCOMPARE(voice->ScreenImage(), QStringLiteral("face.png"));
        QCOMPARE(voice->Picture().size(), QSize(24, 24));

        // The second showing opens where the last picture came from; after the cancel,
        // LastPictureFolder() is checked to be empty.
        OnModalDialog([&](TPBOpenPreviewDialog *d) {
            QCOMPARE(QDir(d->directory()).canonicalPath(), QDir(elsewhere).canonicalPath());
            d->reject();
        });
        QVERIFY(!ChooseScreenImage(*voice));
        QCOMPARE(LastPictureFolder(), QString());
        // Releases the list that SetLanguageFolder built from the ini.
        FreeLanguageList();
    }
};

// QTEST_MAIN creates the QApplication that the dialogs and clipboard need.
QTEST_MAIN(TestPreviewDialog)
#include "test_previewdialog.moc"
