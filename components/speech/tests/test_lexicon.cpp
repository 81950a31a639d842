// SPDX-License-Identifier: GPL-3.0-or-later
// The user lexicon file: what is saved is read back as it was.
#include "components/speech/Lexicon.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lectavo;

class TestLexicon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Lines starting with "#" or ";" are comments in the file, so a word cannot start with
    // either: the characters are dropped from the front of the word, and a word of nothing else
    // is refused, instead of being saved as a comment and lost.
    void savedEntriesReadBack_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("stored"); // empty when the word is refused
        QTest::newRow("plain") << QStringLiteral("Lectavo") << QStringLiteral("Lectavo");
        QTest::newRow("with blanks") << QStringLiteral(" New York ") << QStringLiteral("New York");
        QTest::newRow("hash inside") << QStringLiteral("C#") << QStringLiteral("C#");
        QTest::newRow("hash first") << QStringLiteral("#tag") << QStringLiteral("tag");
        QTest::newRow("semicolon first") << QStringLiteral(";-)") << QStringLiteral("-)");
        QTest::newRow("blanks then hashes") << QStringLiteral("  ## x") << QStringLiteral("x");
        QTest::newRow("hash alone") << QStringLiteral("#") << QString();
        QTest::newRow("equals sign removed") << QStringLiteral("a=b") << QStringLiteral("ab");
    }
    void savedEntriesReadBack() {
        QFETCH(QString, word);
        QFETCH(QString, stored);
        TLexicon lexicon;
        lexicon.SetEntry(QStringLiteral("first"), QStringLiteral("one"));
        QCOMPARE(lexicon.SetEntry(word, QStringLiteral("said so")), !stored.isEmpty());
        QCOMPARE(TLexicon::CleanWord(word), stored);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("lexicon.txt"));
        QVERIFY(lexicon.Save(path));
        TLexicon loaded;
        QVERIFY(TLexicon::Load(path, loaded));
        QCOMPARE(loaded.Entries().size(), lexicon.Entries().size());
        QVERIFY(loaded == lexicon);
        if (!stored.isEmpty())
            QCOMPARE(loaded.Entries().back().Word, stored);
    }
};

QTEST_GUILESS_MAIN(TestLexicon)
#include "test_lexicon.moc"
