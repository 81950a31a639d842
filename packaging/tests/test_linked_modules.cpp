// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher loads no Qt library at all: it runs at every start (a hand-off costs little more
// than the connection). The export program and the speech program must start without loading
// widget code: they run where there is no display at all. The window program loads the sound
// device, the help window, the document readers, the printer and the audio file writer from
// modules when they are first used, and leaves espeak-ng to the speech program, so that its start
// does not load Qt Multimedia, Qt Help, Qt PrintSupport, libsndfile, TagLib, FFmpeg's libraries
// (the M4B writer), espeak-ng and what they bring. This reads the libraries
// each program names in its dynamic section, as the dynamic loader sees them, and fails when a
// forbidden Qt module is among them.
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>

class TestLinkedModules : public QObject {
    Q_OBJECT
private:
    // The sonames the dynamic section of the program names (its DT_NEEDED entries).
    static QStringList Needed(const QString &program) {
        const QString readelf = QStandardPaths::findExecutable(QStringLiteral("readelf"));
        if (readelf.isEmpty())
            return {};
        QProcess p;
        p.start(readelf, {QStringLiteral("--dynamic"), QStringLiteral("--wide"), program});
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return {};
        QStringList needed;
        static const QRegularExpression line(QStringLiteral(R"(\(NEEDED\).*\[([^\]]+)\])"));
        auto it = line.globalMatch(QString::fromLocal8Bit(p.readAllStandardOutput()));
        while (it.hasNext())
            needed << it.next().captured(1);
        return needed;
    }

private Q_SLOTS:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty())
            QSKIP("readelf (binutils) is not installed");
    }

    void noForbiddenModule_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("forbidden");
        const QStringList widgetModules = {
            QStringLiteral("libQt6Widgets"), QStringLiteral("libQt6PrintSupport"),
            QStringLiteral("libQt6Help"), QStringLiteral("libQt6Svg")};
        // The speech program runs espeak-ng and flite and hands their sound back, and talks to
        // speech-dispatcher: nothing more.
        QTest::newRow("speech") << QStringLiteral("lectavo-speech")
                                << (widgetModules + QStringList{QStringLiteral("libQt6Gui"),
                                                                QStringLiteral("libQt6Multimedia"),
                                                                QStringLiteral("libQt6Network")});
        // The window program loads what its first frame does not need when it is first used:
        // the sound device output at the first Play, the help window when help is first shown;
        // it speaks through the speech program, without espeak-ng, flite, speech-dispatcher's
        // client (libspeechd, with GLib) and the sound libraries
        // espeak-ng brings; the document readers come with the first document that is not plain
        // text, the printer with the first print, the audio file writer (libsndfile, TagLib, and
        // FFmpeg's codec and container libraries for M4B) with the first audio saved. It
        // takes hand-offs on a plain local socket, without Qt Network and the Kerberos and proxy
        // libraries that one loads at every start.
        QTest::newRow("window")
            << QStringLiteral("lectavo-window")
            << QStringList{QStringLiteral("libQt6Multimedia"), QStringLiteral("libQt6PrintSupport"),
                           QStringLiteral("libsndfile"),       QStringLiteral("libQt6Help"),
                           QStringLiteral("libQt6Sql"),        QStringLiteral("libespeak-ng"),
                           QStringLiteral("libflite"),         QStringLiteral("libpoppler-qt6"),
                           QStringLiteral("libzip"),           QStringLiteral("libQt6Network"),
                           QStringLiteral("libtag"),           QStringLiteral("libavformat"),
                           QStringLiteral("libavcodec"),       QStringLiteral("libavutil"),
                           QStringLiteral("libspeechd")};
        QTest::newRow("formats module")
            << QStringLiteral("lectavo-formats.so")
            << QStringList{QStringLiteral("libQt6Widgets"), QStringLiteral("libQt6Multimedia")};
        QTest::newRow("printing module")
            << QStringLiteral("lectavo-print.so")
            << QStringList{QStringLiteral("libQt6Multimedia"), QStringLiteral("libsndfile")};
        QTest::newRow("audio file module")
            << QStringLiteral("lectavo-audiofile.so")
            << QStringList{QStringLiteral("libQt6Gui"), QStringLiteral("libQt6Widgets")};
        // The modules it loads hold them.
        QTest::newRow("sound module")
            << QStringLiteral("lectavo-sound.so")
            << QStringList{QStringLiteral("libQt6Widgets"), QStringLiteral("libQt6Help")};
        // The export program speaks and writes files; it plays nothing and shows nothing.
        QTest::newRow("export") << QStringLiteral("lectavo-export")
                                << (widgetModules +
                                    QStringList{QStringLiteral("libQt6Multimedia")});
    }

    // The launcher runs at every start and links no Qt library at all: a start that hands over
    // costs little more than the connection, one that opens the window little more than an exec.
    void launcherLinksNoQt() {
        const QString path = QStringLiteral(LECTAVO_BINARY_DIR "/lectavo");
        const QStringList needed = Needed(path);
        QVERIFY2(!needed.isEmpty(),
                 qPrintable(QStringLiteral("cannot read the dynamic section of ") + path));
        for (const QString &soname : needed) {
            for (const QString &bad :
                 {QStringLiteral("libQt6"), QStringLiteral("libQt5"),
                  QStringLiteral("libespeak-ng"), QStringLiteral("libspeechd")})
                QVERIFY2(!soname.startsWith(bad),
                         qPrintable(QStringLiteral("lectavo links ") + soname));
        }
    }

    // The audio file module is where the writers are: libsndfile, TagLib and, for M4B,
    // FFmpeg's codec and container libraries (and not the whole ffmpeg program).
    void audioFileModuleHoldsTheWriters() {
        const QString path = QStringLiteral(LECTAVO_BINARY_DIR "/lectavo-audiofile.so");
        const QStringList needed = Needed(path);
        for (const QString &wanted : {QStringLiteral("libsndfile"), QStringLiteral("libtag"),
                                      QStringLiteral("libavformat"), QStringLiteral("libavcodec")})
            QVERIFY2(std::any_of(
                         needed.begin(), needed.end(),
                         [&](const QString &soname) { return soname.startsWith(wanted + u'.'); }),
                     qPrintable(QStringLiteral("lectavo-audiofile.so does not link %1: %2")
                                    .arg(wanted, needed.join(u' '))));
    }

    void noForbiddenModule() {
        QFETCH(QString, program);
        QFETCH(QStringList, forbidden);
        const QString path = QStringLiteral(LECTAVO_BINARY_DIR "/") + program;
        const QStringList needed = Needed(path);
        QVERIFY2(!needed.isEmpty(),
                 qPrintable(QStringLiteral("cannot read the dynamic section of ") + path));
        QVERIFY2(needed.contains(QStringLiteral("libQt6Core.so.6")), qPrintable(needed.join(u' ')));
        for (const QString &soname : needed) {
            for (const QString &bad : forbidden)
                QVERIFY2(!soname.startsWith(bad + u'.'),
                         qPrintable(QStringLiteral("%1 links %2").arg(program, soname)));
        }
    }
};

QTEST_GUILESS_MAIN(TestLinkedModules)
#include "test_linked_modules.moc"
