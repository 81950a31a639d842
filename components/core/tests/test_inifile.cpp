// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/core/Errors.h"
#include "components/core/IniFile.h"
#include "components/core/TextCodec.h"
#include "testsupport/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

// Each line of this sample exercises one reading rule: a comment and a key before any section,
// blanks around a key and its value, a second key that differs only in case, a comment line that
// holds "=", a value that is not wholly a number, a "$" hexadecimal value, an empty value, a line
// without "=", a section header with blanks inside its brackets, a value that holds "=", and a
// later header that repeats [Voices] in another case.
const char *kSample = "; a comment before any section\n"
                      "stray=before\n"
                      "[Voices]\n"
                      "  Name =  Alice  \n"
                      "name=second\n"
                      "; key=comment\n"
                      "Speed=150\n"
                      "Bad=12x\n"
                      "Hex=$10\n"
                      "Empty=\n"
                      "NoEquals\n"
                      "\n"
                      "[ other ]\n"
                      "Key=a=b\n"
                      "[voices]\n"
                      "Late=1\n";

// Returns whether WriteTextFile succeeded, so each test can stop at once with QVERIFY when its
// input file could not be made.
bool Write(const QString &path, const QString &text) {
    return WriteTextFile(path, text);
}

} // namespace

// All test files lie in one temporary folder that lives as long as the test object; each test uses
// its own file name, so no test sees another's file.
class TestIniFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Only joins the name to the folder and creates nothing, so a path into "missing-folder" stays
    // a path into a folder that does not exist.
    QString Path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // Each row names a section and a key looked up in kSample, and the string ReadString should
    // give back; the default passed in is "<default>", so that value means no entry was found.
    void reading_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // "<default>" when the default comes back
        QTest::newRow("trimmed key and value") << "Voices"
                                               << "Name"
                                               << "Alice";
        // Both "  Name =  Alice  " and "name=second" match "NAME" without regard to case; the one
        // earlier in the file is the one read.
        QTest::newRow("case-insensitive, first wins") << "VOICES"
                                                      << "NAME"
                                                      << "Alice";
        // The header "[ other ]" is found as "Other", so the section name is trimmed and compared
        // without case.
        QTest::newRow("section name trimmed") << "Other"
                                              << "key"
                                              << "a=b";
        // The line "; key=comment" holds "=" yet is a comment, so no key is taken from it.
        QTest::newRow("comment is no entry") << "Voices"
                                             << "; key"
                                             << "<default>";
        QTest::newRow("line without =") << "Voices"
                                        << "NoEquals"
                                        << "<default>";
        // An entry with nothing after "=" gives an empty string, not the default.
        QTest::newRow("present but empty") << "Voices"
                                           << "Empty"
                                           << "";
        // The key "stray" stands before the first header, and an empty section name does not reach
        // it.
        QTest::newRow("before the first section") << ""
                                                  << "stray"
                                                  << "<default>";
        // "Late" lies under the second header spelled "[voices]"; a read looks only in the first
        // section of that name.
        QTest::newRow("later section of the same name is not read") << "Voices"
                                                                    << "Late"
                                                                    << "<default>";
        QTest::newRow("missing section") << "Nope"
                                         << "Name"
                                         << "<default>";
    }
    // The sample is written anew for each row, so every row reads the same unchanged file.
    void reading() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QString path = Path(QStringLiteral("read.ini"));
        QVERIFY(Write(path, QString::fromUtf8(kSample)));
        TIniFile ini(path);
        QCOMPARE(ini.ReadString(section, key, QStringLiteral("<default>")), value);
    }

    // ReadInteger gives its default when the value is not wholly a number (12x) or is empty.
    void integersAndSections() {
        const QString path = Path(QStringLiteral("int.ini"));
        QVERIFY(Write(path, QString::fromUtf8(kSample)));
        TIniFile ini(path);
        QCOMPARE(ini.ReadInteger("Voices", "Speed", -1), 150);
        QCOMPARE(ini.ReadInteger("Voices", "Bad", -1), -1);
        // A leading "$" marks hexadecimal, so "$10" reads as 16.
        QCOMPARE(ini.ReadInteger("Voices", "Hex", -1), 16);
        QCOMPARE(ini.ReadInteger("Voices", "Empty", -1), -1);
        QCOMPARE(ini.ReadInteger("Voices", "Missing", 7), 7);
        // Headers come back trimmed and in file order, and the repeated "voices" is listed on its
        // own, not merged with "Voices".
        QCOMPARE(ini.ReadSections(), (QStringList{"Voices", "other", "voices"}));
        // Keys of the first matching section come back in file order with their own spelling, both
        // "Name" and "name" included, the empty entry kept, and the comment and the line without
        // "=" left out.
        QCOMPARE(ini.ReadSection("voices"),
                 (QStringList{"Name", "name", "Speed", "Bad", "Hex", "Empty"}));
        QVERIFY(ini.ValueExists("voices", "speed"));
        QVERIFY(!ini.ValueExists("voices", "late"));
        // Reading alone never marks the object as needing a write.
        QVERIFY(!ini.Dirty());
    }

    // Writing touches only the line concerned; everything else, comments included, stays.
    void writingInPlace() {
        const QString path = Path(QStringLiteral("write.ini"));
        // The file uses CR LF line ends, a comment before [A], a comment and a blank line at the
        // end of [A].
        QVERIFY(Write(path, QStringLiteral("; top\r\n[A]\r\nx=1\r\n; note\r\n\r\n[B]\r\ny=2\r\n")));
        {
            TIniFile ini(path);
            // The key "x" matches "X" and the section "A" matches "a"; the line keeps its own
            // spelling "x" and only its value changes.
            ini.WriteString("a", "X", "10");          // replaced in its line
            // The expected text shows the new line after "; note", the last non-blank line of [A],
            // and before the blank line that precedes [B].
            ini.WriteInteger("A", "z", 3);            // after the last line of [A]
            // The section is appended after a blank line, and the LF inside the value is stored as
            // a blank.
            ini.WriteString("C", "w", "line\nbreak"); // new section at the end
            // The value is written with its blanks, but reading it back trims them.
            ini.WriteString("B", "y", "  spaced  ");  // read back trimmed
            QCOMPARE(ini.ReadString("A", "x", ""), QStringLiteral("10"));
            QCOMPARE(ini.ReadInteger("a", "Z", 0), 3);
            QCOMPARE(ini.ReadString("B", "Y", ""), QStringLiteral("spaced"));
            // The rewritten file keeps the CR LF line ends of the original, new lines included.
            ini.UpdateFile();
        }
        QCOMPARE(ReadText(path),
                 QStringLiteral("; top\r\n[A]\r\nx=10\r\n; note\r\nz=3\r\n\r\n[B]\r\n"
                                "y=  spaced  \r\n\r\n[C]\r\nw=line break\r\n"));
    }

    // With no file there are no sections; the new file uses LF line ends and has no blank line
    // before or after its only section.
    void createsTheFile() {
        const QString path = Path(QStringLiteral("new.ini"));
        TIniFile ini(path);
        QVERIFY(ini.ReadSections().isEmpty());
        ini.WriteString("S", "k", "v");
        ini.WriteString("S", "k2", "v2");
        ini.UpdateFile();
        QCOMPARE(ReadText(path), QStringLiteral("[S]\nk=v\nk2=v2\n"));
    }

    // Nothing written, or only values that are already there: the file is not rewritten.
    void unchangedFileIsNotRewritten() {
        const QString path = Path(QStringLiteral("same.ini"));
        QVERIFY(Write(path, QStringLiteral("[S]\nk=v\n")));
        // Inode comes from the test support code and lets the test tell a file replaced by rename
        // from one left alone.
        const ino_t before = Inode(path);
        {
            TIniFile ini(path);
            // The section and key differ only in case and the value is the same, so nothing
            // changes and Dirty stays false.
            ini.WriteString("s", "K", "v");
            QVERIFY(!ini.Dirty());
        }
        // Same inode: neither an explicit update nor the destructor touched the file.
        QCOMPARE(Inode(path), before);
        {
            TIniFile ini(path);
            ini.WriteString("s", "K", "w");
        } // the destructor writes
        QCOMPARE(ReadText(path), QStringLiteral("[S]\nk=w\n"));
        QVERIFY(Inode(path) != before); // replaced by rename, not rewritten in place
    }

    // Each row holds a name that could not be read back as written: "]" would close the header, a
    // break would split the line, "=" would end the key early, a blank key trims to empty, and a
    // key starting with ";" would read as a comment.
    void invalidNamesThrow_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::newRow("] in section") << "a]b"
                                      << "k";
        QTest::newRow("break in section") << "a\nb"
                                          << "k";
        QTest::newRow("= in key") << "S"
                                  << "a=b";
        QTest::newRow("empty key") << "S"
                                   << " ";
        QTest::newRow("comment key") << "S"
                                     << ";k";
    }
    // The file does not exist; each write must throw EError before anything is recorded, so Dirty
    // stays false.
    void invalidNamesThrow() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        TIniFile ini(Path(QStringLiteral("invalid.ini")));
        QVERIFY_THROWS_EXCEPTION(EError, ini.WriteString(section, key, "v"));
        QVERIFY(!ini.Dirty());
    }

    // A file that exists but is no regular file, or is too large to read, is never written over:
    // reading it fails at once (no wait on a FIFO), and the update refuses with the reason.
    void unreadableFileIsKept_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("too large") << "too large";
    }
    // Builds the path from the row so the FIFO and the oversized file never share a name.
    void unreadableFileIsKept() {
        QFETCH(QString, kind);
        const QString path = Path(QStringLiteral("unreadable-") + kind + QStringLiteral(".ini"));
        const QByteArray name = QFile::encodeName(path);
        if (kind == QLatin1String("fifo")) {
            // The FIFO is made with read and write rights for the owner only.
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else {
            QVERIFY(Write(path, QStringLiteral("[S]\nk=v\n")));
            // truncate lengthens the file to one byte past kMaxTextFileBytes, so it is too large
            // to read.
            QCOMPARE(::truncate(name.constData(), kMaxTextFileBytes + 1), 0);
        }
        // Inode, mode and size are taken before and compared after, proving the file was neither
        // replaced nor changed.
        struct stat before {};
        QCOMPARE(::stat(name.constData(), &before), 0);
        {
            TIniFile ini(path);
            // The unreadable file yields no sections, so the read gives the default.
            QCOMPARE(ini.ReadString("S", "k", "<default>"), QStringLiteral("<default>"));
            ini.WriteString("S", "k", "w");
            QVERIFY_THROWS_EXCEPTION(EError, ini.UpdateFile());
        } // nor does the destructor write it
        struct stat after {};
        QCOMPARE(::stat(name.constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_size, before.st_size);
    }

    // The parent folder does not exist, so the update cannot write the file and throws EError.
    void unwritableFolderThrows() {
        TIniFile ini(Path(QStringLiteral("missing-folder/x.ini")));
        ini.WriteString("S", "k", "v");
        QVERIFY_THROWS_EXCEPTION(EError, ini.UpdateFile());
    }
};

// Runs the tests without a GUI application; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
