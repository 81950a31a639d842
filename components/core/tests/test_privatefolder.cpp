// SPDX-License-Identifier: GPL-3.0-or-later
// The private-folder check: a folder of this user's, closed to everyone else, and not a link.

#include "components/core/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace lectavo;

class TestPrivateFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row expects true only for a folder of the test's own user with no group or other bits
    // set, whatever the owner's own bits are, so 0500 counts as private but 0701 does not.
    void isPrivateFolder_data() {
        QTest::addColumn<QString>("kind"); // what is at the path
        QTest::addColumn<int>("mode");     // of the folder made there
        QTest::addColumn<bool>("priv");
        QTest::newRow("own, closed to others") << "folder" << 0700 << true;
        QTest::newRow("own, closed, read-only") << "folder" << 0500 << true;
        QTest::newRow("group may read") << "folder" << 0750 << false;
        QTest::newRow("group may write") << "folder" << 0770 << false;
        QTest::newRow("others may enter") << "folder" << 0701 << false;
        QTest::newRow("others may write") << "folder" << 0703 << false;
        QTest::newRow("open to all") << "folder" << 0777 << false;
        QTest::newRow("another user's") << "foreign" << 0700 << false;
        QTest::newRow("link to a private folder") << "link" << 0700 << false;
        QTest::newRow("a file") << "file" << 0600 << false;
        QTest::newRow("nothing") << "missing" << 0700 << false;
    }
    // Builds what the row's kind describes at the path "checked" in a fresh temporary folder; for
    // "link" the folder is made at "target" and "checked" becomes a link to it, so the check sees
    // a link rather than a folder.
    void isPrivateFolder() {
        QFETCH(QString, kind);
        QFETCH(int, mode);
        QFETCH(bool, priv);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("target"));
        const QString path = dir.filePath(QStringLiteral("checked"));
        // The folder is made under this name, so for "link" the mode and owner land on the folder
        // the link points to.
        const QByteArray name = QFile::encodeName(kind == u"link" ? target : path);
        if (kind == u"file") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind != u"missing") {
            // The mode is set with chmod after mkdir because mkdir's mode is reduced by the umask,
            // which would turn rows such as 0777 or 0770 into something else.
            QVERIFY(::mkdir(name.constData(), 0700) == 0);
            QVERIFY(::chmod(name.constData(), mode_t(mode)) == 0);
        }
        if (kind == u"link")
            QVERIFY(QFile::link(target, path));
        if (kind == u"foreign") {
            // Handing the folder to user and group 65534 needs root, so without it the row is
            // skipped, not failed.
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            QVERIFY(::chown(name.constData(), 65534, 65534) == 0);
        }
        // For "missing" nothing was created, so the call sees no path at all.
        QCOMPARE(IsPrivateFolder(path), priv);
        if (kind == u"link")
            QVERIFY(IsPrivateFolder(target)); // the folder itself is private
    }
};

QTEST_GUILESS_MAIN(TestPrivateFolder)
#include "test_privatefolder.moc"
