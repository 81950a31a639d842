// SPDX-License-Identifier: GPL-3.0-or-later
// The later start's side of the hand-off in plain C++ (THandOffClient), which the launcher uses
// without Qt: it must name the socket, read arguments and encode the request exactly as the Qt
// code did, so the running copy receives the same list for every input. Qt is the reference
// here: QCryptographicHash for the digest, QString::fromLocal8Bit for reading bytes, and the
// encoder the Qt side used before, written out below.
#include "components/base/ProgramFolder.h"
#include "components/oneinstance/HandOffClient.h"
#include "components/oneinstance/OneInstance.h"
#include "components/oneinstance/Sha256.h"
#include "components/oneinstance/Utf16Text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using lectavo::THandOffClient;
using lectavo::TOneInstance;

namespace {

QString FromU16(const std::u16string &text) {
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

QByteArray FromStd(const std::string &bytes) {
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// The arguments as the launcher reads them from argv.
std::vector<std::u16string> Decoded(const QList<QByteArray> &argv) {
    std::vector<std::u16string> out;
    for (const QByteArray &arg : argv)
        out.push_back(lectavo::DecodeUtf8(arg.toStdString()));
    return out;
}

// The request as the Qt launcher built it: arguments read by Qt, cut to the limits, each text a
// big-endian length in UTF-16 units followed by the units.
QByteArray QtRequest(const QByteArray &folderBytes, const QList<QByteArray> &argv) {
    QStringList args;
    for (const QByteArray &arg : argv)
        args << QString::fromLocal8Bit(arg);
    args = args.mid(0, 10);
    for (QString &arg : args) {
        if (arg.size() > 300) {
            arg.truncate(300);
            if (arg.back().isHighSurrogate())
                arg.chop(1);
        }
    }
    QString folder = QString::fromLocal8Bit(folderBytes);
    if (folder.size() > 4096)
        folder.clear();
    QByteArray out("LHO2");
    const auto text = [&out](const QString &t) {
        out.append(char(t.size() >> 8)).append(char(t.size() & 0xff));
        for (QChar c : t)
            out.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    };
    text(folder);
    out.append(char(0)).append(char(args.size()));
    for (const QString &arg : args)
        text(arg);
    return out;
}

// Byte strings that take a UTF-8 reader through every kind of sequence, well-formed or not.
QList<QByteArray> HostileBytes() {
    return {"",
            "plain",
            "/FILE=r\xc3\xa9sum\xc3\xa9.txt",
            "\xff",
            "\xfe\xff",
            "a\x80"
            "b",
            "\xc0\xaf",                 // an overlong "/"
            "\xc1\xbf",                 // overlong
            "\xe0\x80\xaf",             // overlong, three bytes
            "\xf0\x80\x80\xaf",         // overlong, four bytes
            "\xed\xa0\x80",             // a high surrogate, encoded
            "\xed\xbf\xbf",             // a low surrogate, encoded
            "\xed\xa0\xbd\xed\xb8\x80", // a surrogate pair, encoded as two sequences
            "\xf4\x8f\xbf\xbf",         // U+10FFFF
            "\xf4\x90\x80\x80",         // past U+10FFFF
            "\xf5\x80\x80\x80",
            "\xf8\x88\x80\x80\x80", // five bytes
            "\xe2\x82",             // cut short at the end
            "\xe2\x82x",            // cut short before ASCII
            "\xf0\x9f\x98",         // four-byte sequence cut short
            "\xf0\x9f\x98\x80",     // U+1F600
            "e\xcc\x81\xcc\xa7",    // combining marks
            "line\xe2\x80\xa8next\xe2\x80\xa9",
            "\xef\xbb\xbf"
            "bom first",
            "\xef\xbb\xbf",
            "\xef\xbb\xbf\xef\xbb\xbf"
            "twice",
            "not first \xef\xbb\xbf",
            "\xef\xbf\xbe\xef\xbf\xbf", // non-characters
            "\xc2\xa0\xc2",
            "\x80\x80\x80\x80",
            "\xe1\x80\xe1\x80\x80"};
}

} // namespace

class TestHandOffClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sha256KnownDigests_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("digest");
        QTest::newRow("empty") << QByteArray()
                               << QByteArray(
                                      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b"
                                      "7852b855");
        QTest::newRow("abc") << QByteArray("abc")
                             << QByteArray(
                                    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61"
                                    "f20015ad");
        QTest::newRow("two blocks")
            << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
            << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
        QTest::newRow("896 bits")
            << QByteArray("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnop"
                          "jklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu")
            << QByteArray("cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
        QTest::newRow("a million a")
            << QByteArray(1000000, 'a')
            << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e"
                          "046d39ccc7112cd0");
    }
    void sha256KnownDigests() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, digest);
        QCOMPARE(FromStd(lectavo::Sha256Hex(input.toStdString())), digest);
    }

    // Every length around the block and padding boundaries, and random contents.
    void sha256AsQt() {
        auto *random = QRandomGenerator::global();
        for (int length = 0; length <= 300; ++length) {
            for (int round = 0; round < 3; ++round) {
                QByteArray bytes(length, Qt::Uninitialized);
                for (char &b : bytes)
                    b = char(random->bounded(256));
                QCOMPARE(FromStd(lectavo::Sha256Hex(bytes.toStdString())),
                         QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
            }
        }
    }

    void decodeAsQt_data() {
        QTest::addColumn<QByteArray>("bytes");
        int i = 0;
        for (const QByteArray &bytes : HostileBytes())
            QTest::addRow("%d %s", i++, bytes.toHex().constData()) << bytes;
    }
    void decodeAsQt() {
        QFETCH(QByteArray, bytes);
        const QString mine = FromU16(lectavo::DecodeUtf8(bytes.toStdString()));
        QCOMPARE(mine, QString::fromLocal8Bit(bytes));
        QCOMPARE(FromStd(lectavo::EncodeUtf8(lectavo::DecodeUtf8(bytes.toStdString()))),
                 QString::fromLocal8Bit(bytes).toUtf8());
    }

    // Every string of one or two bytes, and many random short ones over the bytes that matter.
    void decodeAsQtEverywhere() {
        const auto check = [](const QByteArray &bytes) {
            const QString mine = FromU16(lectavo::DecodeUtf8(bytes.toStdString()));
            if (mine != QString::fromLocal8Bit(bytes))
                return false;
            return FromStd(lectavo::EncodeUtf8(lectavo::DecodeUtf8(bytes.toStdString()))) ==
                   QString::fromLocal8Bit(bytes).toUtf8();
        };
        for (int a = 1; a < 256; ++a) {
            QVERIFY2(check(QByteArray(1, char(a))), QByteArray::number(a).constData());
            for (int b = 1; b < 256; ++b) {
                const QByteArray two = QByteArray(1, char(a)) + char(b);
                QVERIFY2(check(two), two.toHex().constData());
            }
        }
        static const unsigned char kBytes[] = {'a',  0x7f, 0xbb, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf,
                                               0xc0, 0xc1, 0xc2, 0xdf, 0xe0, 0xe1, 0xed, 0xee, 0xef,
                                               0xf0, 0xf1, 0xf3, 0xf4, 0xf5, 0xfe, 0xff};
        auto *random = QRandomGenerator::global();
        for (int round = 0; round < 200000; ++round) {
            QByteArray bytes(int(random->bounded(1, 9)), Qt::Uninitialized);
            for (char &b : bytes)
                b = char(kBytes[random->bounded(int(sizeof kBytes))]);
            QVERIFY2(check(bytes), bytes.toHex().constData());
        }
    }

    // The request the launcher sends is, byte for byte, the one the Qt launcher sent: arguments
    // read the same way, cut at the same places (never inside a surrogate pair), the same folder.
    void requestAsQt_data() {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QList<QByteArray>>("argv");
        QTest::newRow("nothing") << QByteArray("/home/user") << QList<QByteArray>{};
        QTest::newRow("hostile bytes") << QByteArray("/home/user") << HostileBytes().mid(0, 10);
        QTest::newRow("more hostile bytes") << QByteArray("/tmp") << HostileBytes().mid(10, 10);
        QTest::newRow("the rest") << QByteArray("/tmp") << HostileBytes().mid(20);
        QTest::newRow("folder not UTF-8")
            << QByteArray("/home/\xff\xfe/d\xc3\xa9j\xc3") << QList<QByteArray>{"a.txt"};
        const QByteArray smile("\xf0\x9f\x98\x80");
        QTest::newRow("cut inside a surrogate pair")
            << QByteArray("/") << QList<QByteArray>{QByteArray(299, 'a') + smile + "tail"};
        QTest::newRow("cut after a surrogate pair")
            << QByteArray("/") << QList<QByteArray>{QByteArray(298, 'a') + smile + "tail"};
        QTest::newRow("cut in invalid bytes")
            << QByteArray("/") << QList<QByteArray>{QByteArray(600, '\xff')};
        QTest::newRow("combining marks at the cut")
            << QByteArray("/")
            << QList<QByteArray>{QByteArray(299, 'e') + "\xcc\x81\xcc\x81\xcc\x81"};
        QTest::newRow("long non-BMP text")
            << QByteArray("/") << QList<QByteArray>{smile.repeated(200), smile.repeated(150)};
        QList<QByteArray> many;
        for (int i = 0; i < 14; ++i)
            many << "/TEXT=" + QByteArray::number(i) + "\xe2\x80\xa8";
        QTest::newRow("more than ten arguments") << QByteArray("/") << many;
        QTest::newRow("folder too long") << "/" + QByteArray(4096, 'f') << QList<QByteArray>{"x"};
        QTest::newRow("folder at the limit")
            << "/" + QByteArray(4095, 'f') << QList<QByteArray>{"x"};
        QTest::newRow("non-BMP folder over the limit in units")
            << "/" + smile.repeated(2048) << QList<QByteArray>{"x"};
    }
    void requestAsQt() {
        QFETCH(QByteArray, folder);
        QFETCH(QList<QByteArray>, argv);
        std::u16string folderText = lectavo::DecodeUtf8(folder.toStdString());
        if (folderText.size() > size_t(THandOffClient::kMaxFolderLength))
            folderText.clear();
        const std::string mine = THandOffClient::EncodeRequest(
            folderText, THandOffClient::LimitArguments(Decoded(argv)));
        QCOMPARE(FromStd(mine), QtRequest(folder, argv));
        // The running copy reads back what the Qt reader makes of the bytes.
        QString parsedFolder;
        QStringList parsed;
        const char *why = "";
        QCOMPARE(TOneInstance::ParseRequest(FromStd(mine), &parsedFolder, &parsed, &why),
                 TOneInstance::TParse::Complete);
        QStringList expected;
        for (const QByteArray &arg : argv)
            expected << QString::fromLocal8Bit(arg);
        QCOMPARE(parsed, TOneInstance::LimitArguments(expected));
    }

    // The working folder goes along as Qt reads it.
    void currentFolderAsQt() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString saved = QDir::currentPath();
        const QByteArray odd = QFile::encodeName(dir.path()) + "/d\xc3\xa9j\xff";
        QVERIFY(::mkdir(odd.constData(), 0700) == 0);
        QVERIFY(::chdir(odd.constData()) == 0);
        const QString mine = FromU16(THandOffClient::CurrentFolder());
        const QString qt = QDir::currentPath();
        QVERIFY(QDir::setCurrent(saved));
        ::rmdir(odd.constData());
        QCOMPARE(mine, qt);
    }

    // The socket's name: a hash of the program's canonical path as Qt reads it, so a program
    // reached through a link, by a relative name or under a name that is not UTF-8 finds the
    // same socket as the Qt code would.
    void socketNameAsQt_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("plain") << "plain";
        QTest::newRow("not UTF-8") << "bytes";
        QTest::newRow("through a link") << "link";
        QTest::newRow("relative, missing") << "relative";
        QTest::newRow("missing with dots") << "dots";
    }
    void socketNameAsQt() {
        QFETCH(QString, kind);
        QTemporaryDir runtime;
        QTemporaryDir programs;
        QVERIFY(runtime.isValid() && programs.isValid());
        const QByteArray savedXdg = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QByteArray folder = QFile::encodeName(programs.path());
        QByteArray path = folder + "/lectavo";
        if (kind == u"bytes")
            path = folder + "/lecta\xffvo\xc3\xa9";
        if (kind != u"relative" && kind != u"dots") {
            QFile file(QFile::decodeName(path));
            if (kind == u"bytes") {
                const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0700);
                QVERIFY(fd >= 0);
                ::close(fd);
            } else {
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        if (kind == u"link") {
            QVERIFY(::symlink(path.constData(), (folder + "/link").constData()) == 0);
            path = folder + "/link";
        }
        if (kind == u"relative")
            path = "some/where/../lectavo";
        if (kind == u"dots")
            path = folder + "/./a//b/../lectavo";

        QString canonical = QFileInfo(QFile::decodeName(path)).canonicalFilePath();
        if (canonical.isEmpty())
            canonical = QDir::cleanPath(QFileInfo(QFile::decodeName(path)).absoluteFilePath());
        const QString expected =
            runtime.path() + QStringLiteral("/lectavo-") +
            QString::fromLatin1(
                QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256)
                    .toHex()
                    .left(16));
        const THandOffClient client(path.toStdString());
        if (savedXdg.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", savedXdg);
        if (kind == u"bytes")
            ::unlink(path.constData());
        QCOMPARE(QFile::decodeName(client.SocketPath().c_str()), expected + ".socket");
        QCOMPARE(QFile::decodeName(client.LockPath().c_str()), expected + ".lock");
    }

    void cleanPathAsQt_data() {
        QTest::addColumn<QString>("path");
        for (const char *p : {"/", "//", "/a/b/", "/a//b", "/a/./b", "/a/../b", "/../a", "/a/b/..",
                              "/a/b/../..", "/a/b/../../..", "a/../..", "../a/./b", "a/b/../c/.",
                              "/usr/bin/../libexec/lectavo", "/x/bin/./../libexec//lectavo/"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void cleanPathAsQt() {
        QFETCH(QString, path);
        QCOMPARE(QString::fromStdString(lectavo::CleanPathBytes(path.toStdString())),
                 QDir::cleanPath(path));
    }
};

QTEST_GUILESS_MAIN(TestHandOffClient)
#include "test_handoffclient.moc"
