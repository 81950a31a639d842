// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/core/Errors.h"
#include "components/core/TextCodec.h"
#include "reading/LVUXLang.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

// The lines of one section of a file, header included, blank lines left out.
QStringList SectionLines(const QString &text, const QString &name) {
    QStringList out;
    bool in = false;
    // Lines are split on LF alone, so in a file with CR LF line ends each line keeps its CR, and a
    // header then matches only if the name passed in carries the same CR.
    for (const QString &line : text.split(u'\n')) {
        // Every header line sets the state, so a section runs only up to the next header of any
        // name, and lines before the first header are never taken. For example, ";
        // c\n[A]\nx=1\n\n[B]\ny=2" with name A gives {"[A]", "x=1"}.
        if (line.startsWith(u'['))
            in = line == u'[' + name + u']';
        // A line is dropped only when it is blank after trimming; the kept lines are not trimmed,
        // so comparisons see their spaces exactly.
        if (in && !line.trimmed().isEmpty())
            out << line;
    }
    return out;
}

// Writes a square PNG of one colour. The pictures differ in size (40, 48, 64), so the tests can
// tell by size which file a voice really loaded. The result is that of QImage::save, so callers
// can wrap the call in QVERIFY.
bool MakePicture(const QString &path, int size, QColor color) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(color);
    return image.save(path, "PNG");
}

} // namespace

// Each test runs on its own temporary Language folder holding a fresh copy of the fixture
// catalogue, so saves in one test never reach another.
class TestLanguages : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    // m_folder always ends in a slash (see init), so the file name is simply appended.
    QString Catalogue() const { return m_folder + QStringLiteral("lvplusLanguage.ini"); }

    // Writes the new content, then frees the list, so the next LanguageList() call builds it from
    // this content. UseCatalogueKeepingList writes without freeing the list.
    void UseCatalogue(const QString &content) {
        QVERIFY(WriteTextFile(Catalogue(), content));
        FreeLanguageList();
    }

    // The same program run again: the list is built afresh from the file.
    static TLVUXLanguage *Restarted(int language) {
        // Objects(language) is looked up in the newly built list; the language objects of the
        // freed list must not be used after this call.
        FreeLanguageList();
        return LanguageList().Objects(language);
    }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Language")));
        // The trailing slash matches the form that LanguageFolder() is compared with in folders().
        m_folder = m_dir->filePath(QStringLiteral("Language")) + u'/';
        QVERIFY(QFile::copy(
            QStringLiteral(LECTAVO_SOURCE_DIR "/reading/tests/fixtures/lvplusLanguage.ini"),
            Catalogue()));
        // Gives the owner read and write access, so the tests that save can rewrite the copied
        // catalogue.
        QFile::setPermissions(Catalogue(), QFile::ReadOwner | QFile::WriteOwner);
        SetLanguageFolder(m_folder);
        // With no last picture folder, the image dialog in chooseScreenImage starts in the
        // Language folder.
        SetLastPictureFolder(QString());
    }
    // Frees the list before init replaces m_dir, which deletes the old temporary folder, so the
    // next test builds its list from its own copy.
    void cleanup() { FreeLanguageList(); }

    void folders() {
        QCOMPARE(LanguageFolder(), m_folder);
        QCOMPARE(CatalogueFileName(), m_folder + QStringLiteral("lvplusLanguage.ini"));
        // The path is given without a trailing slash; the comparison below shows one is added.
        SetLanguageFolder(m_dir->path()); // a trailing slash is added
        QCOMPARE(LanguageFolder(), m_dir->path() + u'/');
    }

    void languageNames_data() {
        QTest::addColumn<QString>("content"); // "<none>": no file at all
        QTest::addColumn<QStringList>("names");
        // A first section named exactly [Current] is skipped. At any later place, or in other
        // letter case, it counts as a language. With no language section, or no file, the list
        // holds a lone language named "Current".
        QTest::newRow("[Current] first is skipped") << "[Current]\nx=1\n[English]\n[French]\n"
                                                    << QStringList{"English", "French"};
        QTest::newRow("[Current] later is a language") << "[English]\n[Current]\n"
                                                       << QStringList{"English", "Current"};
        QTest::newRow("only [Current]") << "[Current]\nNoVoices=0\n" << QStringList{"Current"};
        QTest::newRow("[current] in other letters is a language")
            << "[current]\n[English]\n"
            << QStringList{"current", "English"};
        QTest::newRow("no section") << "; nothing here\n" << QStringList{"Current"};
        QTest::newRow("no file") << "<none>" << QStringList{"Current"};
    }
    void languageNames() {
        QFETCH(QString, content);
        QFETCH(QStringList, names);
        if (content == u"<none>")
            QVERIFY(QFile::remove(Catalogue()));
        else
            UseCatalogue(content);
        QCOMPARE(LanguageList().Names(), names);
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(LanguageList().Objects(i)->Name(), names[i]);
        // Checks that building the list from a missing catalogue does not create the file.
        if (content == u"<none>")
            QVERIFY(!QFile::exists(Catalogue())); // reading creates nothing
    }

    // The lone language "Current" reads its keys from a [Current] section when there is one.
    void onlyCurrentReadsItsSection() {
        UseCatalogue(QStringLiteral("[Current]\nExclude=#\nNoVoices=1\nDefSpeed1=111\n"));
        TLVUXLanguage *current = LanguageList().Objects(0);
        QCOMPARE(current->Exclude(), QStringLiteral("#"));
        QCOMPARE(current->Voices(0)->CurrentSpeed(), 111);
        QVERIFY(QFile::remove(Catalogue()));
        // With the file gone, the rebuilt lone language falls back to the default exclusions
        // "{}<>" and to no voices.
        current = Restarted(0);
        QCOMPARE(current->Exclude(), QStringLiteral("{}<>"));
        QCOMPARE(current->Count(), 0);
    }

    void lazyLoading() {
        TLanguageList &list = LanguageList();
        // LanguageList() returns the same object on each call until it is freed. The fixture holds
        // four languages.
        QCOMPARE(&LanguageList(), &list);
        QCOMPARE(list.Count(), 4);
        TLVUXLanguage *english = list.Objects(0);
        QVERIFY(!english->Loaded());
        // Before loading, Count reads 0, not the number of voices in the file.
        QCOMPARE(english->Count(), 0);

        // Reading any key loads that language alone, its voice count included. The voices stay
        // unloaded, and the other languages stay untouched.
        QCOMPARE(english->Exclude(), QStringLiteral("{}<>")); // missing key: the default
        QVERIFY(english->Loaded());
        QCOMPARE(english->Count(), 2);
        QVERIFY(!list.Objects(1)->Loaded());

        // A voice loads on its own first key access, separately from the other voices of its
        // language.
        TLVUXVoice *bob = english->Voices(1);
        QVERIFY(!bob->Loaded());
        QCOMPARE(bob->SAPIName(), QStringLiteral("en-gb"));
        QVERIFY(bob->Loaded());
        QVERIFY(!english->Voices(0)->Loaded());
        QVERIFY(!bob->PictureCreated());

        // Voice and language indices outside 0 .. Count - 1 throw EError, negative ones included.
        QVERIFY_THROWS_EXCEPTION(EError, english->Voices(2));
        QVERIFY_THROWS_EXCEPTION(EError, english->Voices(-1));
        QVERIFY_THROWS_EXCEPTION(EError, list.Objects(4));

        // Nothing is read twice: a changed file is not seen until the next run.
        UseCatalogueKeepingList(QStringLiteral("[English]\nNoVoices=5\n"));
        english->Load();
        QCOMPARE(english->Count(), 2);
    }

    void voiceValues() {
        TLVUXVoice *alice = LanguageList().Objects(0)->Voices(0);
        QCOMPARE(alice->DefSpeed(), 150);
        QCOMPARE(alice->CurrentSpeed(), 170);
        // The fixture gives no CurrentPitch1, so the voice falls back to its default pitch of 50.
        QCOMPARE(alice->CurrentPitch(), 50); // missing: the default pitch
        QCOMPARE(alice->MinSpeed(), 80);
        QCOMPARE(alice->MaxSpeed(), 400);
        QCOMPARE(alice->MinPitch(), 0);
        QCOMPARE(alice->MaxPitch(), 100);
        QCOMPARE(alice->ScreenName(), QStringLiteral("Alice"));
        QCOMPARE(alice->ScreenImage(), QStringLiteral("alice.png"));
        QVERIFY(!alice->Modified());
    }

    // CurrentSpeed2=0 means the default speed; what is written back is the real value.
    void zeroMeansDefault() {
        TLVUXVoice *bob = LanguageList().Objects(0)->Voices(1);
        QCOMPARE(bob->CurrentSpeed(), 180);
        QCOMPARE(bob->CurrentPitch(), 40); // "junk" is no integer: the default
        // Setting the value a voice already has does not mark it modified; only the change to 200
        // does.
        bob->SetCurrentSpeed(180);
        QVERIFY(!bob->Modified());
        bob->SetCurrentSpeed(200);
        QVERIFY(bob->Modified());
        QVERIFY(SaveAllLanguages());
        // A save frees the list, so later reads build it again from the saved file.
        QVERIFY(!LanguageListBuilt());
        const QStringList english = SectionLines(ReadText(Catalogue()), QStringLiteral("English"));
        QVERIFY(english.contains(QStringLiteral("CurrentSpeed2=200")));
        QVERIFY(english.contains(QStringLiteral("CurrentPitch2=40")));
        // The value written back is the real speed, never the 0 that stands for the default.
        QVERIFY(!english.contains(QStringLiteral("CurrentSpeed2=0")));
        QCOMPARE(Restarted(0)->Voices(1)->CurrentSpeed(), 200);
    }

    // Changes to language 1 only: language 1 and the later loaded languages are written;
    // language 0 (loaded) and language 3 (never loaded) are not touched.
    void saveStartsAtTheFirstModifiedLanguage() {
        const QString before = ReadText(Catalogue());
        TLanguageList &list = LanguageList();
        QCOMPARE(list.Objects(0)->Voices(0)->ScreenName(), QStringLiteral("Alice"));
        list.Objects(1)->Voices(0)->SetCurrentSpeed(222);
        list.Objects(1)->Voices(0)->SetScreenName(QStringLiteral("Claire B"));
        QCOMPARE(list.Objects(2)->Voices(0)->ScreenName(), QStringLiteral("Greta"));
        QVERIFY(SaveAllLanguages());

        const QString after = ReadText(Catalogue());
        for (const QString &name :
             {QStringLiteral("Current"), QStringLiteral("English"), QStringLiteral("Spanish")})
            QCOMPARE(SectionLines(after, name), SectionLines(before, name));
        // A modified voice is written with all its keys, in the order shown, including
        // CurrentPitch1, which the fixture may not have held.
        QCOMPARE(
            SectionLines(after, QStringLiteral("French")),
            (QStringList{"[French]", "Exclude={}<>", "NoVoices=1", "DefSpeed1=160", "DefPitch1=45",
                         "ScreenName1=Claire B", "SAPIName1=fr-fr", "ScreenImage1=missing.png",
                         "CurrentSpeed1=222", "CurrentPitch1=45"}));
        // German was loaded after the first change: its language keys are written, its
        // unmodified voice is not.
        QCOMPARE(SectionLines(after, QStringLiteral("German")),
                 (QStringList{"[German]", "NoVoices=1", "DefSpeed1=140", "ScreenName1=Greta",
                              "Exclude={}<>"}));
        // The comment at the head of the file survives the rewrite.
        QVERIFY(after.startsWith(QStringLiteral("; Catalogue for the catalogue tests.")));
    }

    void runWithoutChangesLeavesTheFileAlone() {
        const QString before = ReadText(Catalogue());
        // Inode comes from the test support. An equal inode, together with equal text, shows that
        // the save neither replaced nor rewrote the file.
        const ino_t inode = Inode(Catalogue());
        TLanguageList &list = LanguageList();
        for (int i = 0; i < list.Count(); ++i) {
            TLVUXLanguage *lang = list.Objects(i);
            lang->Load();
            for (int v = 0; v < lang->Count(); ++v) {
                TLVUXVoice *voice = lang->Voices(v);
                // Values set back unchanged, a rename alone and this SetExclude call are expected
                // to leave nothing to write.
                voice->SetCurrentSpeed(voice->CurrentSpeed());
                voice->SetCurrentPitch(voice->CurrentPitch());
                voice->SetScreenName(QStringLiteral("Renamed"));
            }
            lang->SetExclude(QStringLiteral("<>"));
        }
        QVERIFY(SaveAllLanguages());
        QCOMPARE(Inode(Catalogue()), inode);
        QCOMPARE(ReadText(Catalogue()), before);
    }

    // A catalogue voice spoken by flite ("flite:slt") reads with its engine name as written; a
    // save without changes leaves the file as it was, byte for byte, and one with a changed speed
    // keeps every line of it but that speed (a changed voice's other keys are written too).
    void engineNamePrefixIsKept() {
        // CR LF line ends and an engine name with a prefix, to check that a save keeps both.
        const QString content = QStringLiteral(
            "[Current]\r\nLanguage=0\r\n[English]\r\nNoVoices=2\r\nScreenName1=Sam\r\n"
            "SAPIName1=en-us\r\nCurrentSpeed1=170\r\nScreenName2=Sally\r\n"
            "SAPIName2=flite:slt\r\nCurrentSpeed2=160\r\n");
        UseCatalogue(content);
        TLVUXLanguage *english = LanguageList().Objects(0);
        english->Load();
        QCOMPARE(english->Count(), 2);
        QCOMPARE(english->Voices(0)->SAPIName(), QStringLiteral("en-us"));
        QCOMPARE(english->Voices(1)->SAPIName(), QStringLiteral("flite:slt"));
        QVERIFY(SaveAllLanguages());
        QCOMPARE(ReadText(Catalogue()), content);
        // The save above freed the list, so the language is fetched and loaded again before it is
        // changed.
        english = LanguageList().Objects(0);
        english->Load();
        english->Voices(1)->SetCurrentSpeed(180);
        QVERIFY(SaveAllLanguages());
        const QStringList saved = ReadText(Catalogue()).split(QStringLiteral("\r\n"));
        // Every original line must still be there, with only the changed speed swapped for its new
        // value. QVERIFY2 names the line that is missing.
        for (const QString &line : content.split(QStringLiteral("\r\n")))
            QVERIFY2(saved.contains(line == QStringLiteral("CurrentSpeed2=160")
                                        ? QStringLiteral("CurrentSpeed2=180")
                                        : line),
                     qPrintable(line));
        QCOMPARE(Restarted(0)->Voices(1)->SAPIName(), QStringLiteral("flite:slt"));
    }

    void renamingAloneIsNotRemembered() {
        LanguageList().Objects(0)->Voices(0)->SetScreenName(QStringLiteral("Zed"));
        // A rename alone does not mark the voice modified, so a save does not write it. Once the
        // pitch changes as well, the new name is written with it.
        QVERIFY(!LanguageList().Objects(0)->Voices(0)->Modified());
        QVERIFY(SaveAllLanguages());
        QCOMPARE(Restarted(0)->Voices(0)->ScreenName(), QStringLiteral("Alice"));

        TLVUXVoice *alice = LanguageList().Objects(0)->Voices(0);
        alice->SetScreenName(QStringLiteral("Zed"));
        alice->SetCurrentPitch(61);
        QVERIFY(SaveAllLanguages());
        alice = Restarted(0)->Voices(0);
        QCOMPARE(alice->ScreenName(), QStringLiteral("Zed"));
        QCOMPARE(alice->CurrentPitch(), 61);
    }

    // The options dialog saves the current language on its own; a language never loaded has
    // nothing to save and must not have its keys blanked.
    void explicitSave() {
        // Index 3 has never been loaded in this test, so Save must leave the file as it was.
        TLVUXLanguage *spanish = LanguageList().Objects(3);
        const QString before = ReadText(Catalogue());
        spanish->Save();
        QCOMPARE(ReadText(Catalogue()), before);

        TLVUXLanguage *french = LanguageList().Objects(1);
        french->SetExclude(QStringLiteral("<>|"));
        french->Voices(0)->SetCurrentSpeed(190);
        french->Save();
        // An explicit Save clears the voice's modified flag.
        QVERIFY(!french->Voices(0)->Modified());
        const QStringList lines = SectionLines(ReadText(Catalogue()), QStringLiteral("French"));
        QVERIFY(lines.contains(QStringLiteral("Exclude=<>|")));
        QVERIFY(lines.contains(QStringLiteral("CurrentSpeed1=190")));
    }

    void pictures() {
        QVERIFY(MakePicture(m_folder + QStringLiteral("alice.png"), 48, Qt::yellow));
        QVERIFY(MakePicture(m_dir->filePath(QStringLiteral("outside.png")), 48, Qt::red));
        TLanguageList &list = LanguageList();
        TLVUXVoice *alice = list.Objects(0)->Voices(0);
        const QImage &face = alice->Picture();
        QCOMPARE(face.size(), QSize(48, 48));
        // A second call returns the same image object, so the picture is loaded only once.
        QCOMPARE(&alice->Picture(), &face);
        // A stored name that leaves the Language folder is not followed.
        QVERIFY(list.Objects(0)->Voices(1)->Picture().isNull());
        // A missing file gives an empty face.
        QVERIFY(list.Objects(1)->Voices(0)->Picture().isNull());
        // The fixture names a file that does not exist, so the face is empty.
        QVERIFY(list.Objects(2)->Voices(0)->Picture().isNull());
    }

    void chooseScreenImage() {
        const QString other = m_dir->filePath(QStringLiteral("other")) + u'/';
        const QString second = m_dir->filePath(QStringLiteral("second")) + u'/';
        QVERIFY(QDir().mkpath(other) && QDir().mkpath(second));
        QVERIFY(MakePicture(other + QStringLiteral("face.png"), 40, Qt::green));
        QVERIFY(MakePicture(second + QStringLiteral("face.png"), 64, Qt::blue));
        QVERIFY(MakePicture(m_folder + QStringLiteral("alice.png"), 48, Qt::yellow));
        QVERIFY(WriteTextFile(other + QStringLiteral("broken.png"), QStringLiteral("no picture")));

        QString offeredFolder;
        QString offeredFilter;
        // Builds what ChooseScreenImage takes as its file dialog: it records the start folder and
        // filter it was offered and answers with file. An empty file means the user cancelled.
        auto choose = [&](const QString &file) {
            // file is captured by value, because the argument it comes from ends with the call to
            // choose; the two recorded strings are captured by reference.
            return [&, file](const QString &start, const QString &filter) {
                offeredFolder = start;
                offeredFilter = filter;
                return file;
            };
        };
        TLVUXVoice *alice = LanguageList().Objects(0)->Voices(0);
        TLVUXVoice *bob = LanguageList().Objects(0)->Voices(1);
        QCOMPARE(alice->Picture().size(), QSize(48, 48));

        // From another folder: copied, and the picture already shown is replaced.
        QVERIFY(alice->ChooseScreenImage(choose(other + QStringLiteral("face.png"))));
        QCOMPARE(offeredFolder, m_folder);
        QVERIFY(offeredFilter.contains(QStringLiteral("*.png")));
        QVERIFY(offeredFilter.contains(QStringLiteral("*.jpg")));
        QVERIFY(QFile::exists(m_folder + QStringLiteral("face.png")));
        QCOMPARE(alice->ScreenImage(), QStringLiteral("face.png"));
        QVERIFY(alice->Modified());
        QCOMPARE(alice->Picture().size(), QSize(40, 40));
        QCOMPARE(LastPictureFolder(), other);

        // The same name from a third folder: the file already in the Language folder is used.
        QVERIFY(bob->ChooseScreenImage(choose(second + QStringLiteral("face.png"))));
        // The next dialog starts in the last folder a picture was chosen from.
        QCOMPARE(offeredFolder, other);
        // A face.png already in the Language folder is kept and used; the 64 pixel file from
        // second is not copied over it.
        QCOMPARE(QImage(m_folder + QStringLiteral("face.png")).size(), QSize(40, 40));
        QCOMPARE(bob->Picture().size(), QSize(40, 40));
        QCOMPARE(LastPictureFolder(), second);

        // From the Language folder itself: nothing to copy.
        const auto filesBefore = QDir(m_folder).entryList(QDir::Files);
        // Choosing a file already in the Language folder copies nothing and stores only its name.
        QVERIFY(bob->ChooseScreenImage(choose(m_folder + QStringLiteral("alice.png"))));
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), filesBefore);
        QCOMPARE(bob->ScreenImage(), QStringLiteral("alice.png"));

        // A file the picture loader cannot read changes nothing.
        QVERIFY_THROWS_EXCEPTION(
            EError, bob->ChooseScreenImage(choose(other + QStringLiteral("broken.png"))));
        QVERIFY(!QFile::exists(m_folder + QStringLiteral("broken.png")));
        QCOMPARE(bob->ScreenImage(), QStringLiteral("alice.png"));
        // Still the Language folder, set by the choice before. The failed choice did not change
        // it.
        QCOMPARE(LastPictureFolder(), m_folder);

        // Cancelled: false, and the next dialog starts in the Language folder again.
        QVERIFY(!bob->ChooseScreenImage(choose(QString())));
        // Cancelling clears the last picture folder, so the dialog after it starts in the Language
        // folder again.
        QCOMPARE(LastPictureFolder(), QString());
        QVERIFY(!bob->ChooseScreenImage(choose(QString())));
        QCOMPARE(offeredFolder, m_folder);

        // The choice is written back with the voice.
        QVERIFY(SaveAllLanguages());
        // Alice's choice was saved with her voice, since choosing a picture marks the voice
        // modified.
        QCOMPARE(Restarted(0)->Voices(0)->ScreenImage(), QStringLiteral("face.png"));
    }

private:
    // Writes the file but keeps the loaded list, to show what is read once is not read again.
    void UseCatalogueKeepingList(const QString &content) {
        QVERIFY(WriteTextFile(Catalogue(), content));
    }
};

// Runs the tests without a GUI application object; QImage is used only to create and load picture
// files.
QTEST_GUILESS_MAIN(TestLanguages)
#include "test_languages.moc"
