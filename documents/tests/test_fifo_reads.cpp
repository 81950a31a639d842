// SPDX-License-Identifier: GPL-3.0-or-later
// Every file the window reads at start-up goes through the safe open: one that is a FIFO (no
// writer will ever come) is refused at once, start-up completes, and what it held is simply
// missing. A watchdog opens the FIFO's writing end after a few seconds, so a read that waits for
// a writer ends the test with a failure instead of hanging it.

#include "testsupport/AppFixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

constexpr int kWatchdogMs = 4000;

// Opens the FIFO for writing after kWatchdogMs (which frees a reader stuck in open()) unless
// told to stop first.
class FifoWatchdog {
public:
    explicit FifoWatchdog(const QString &fifo) : m_path(QFile::encodeName(fifo)) {
        m_thread = std::thread([this] {
            for (int waited = 0; waited < kWatchdogMs && !m_stop; waited += 20)
                ::usleep(20000);
            if (m_stop)
                return;
            m_fired = true;
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~FifoWatchdog() {
        m_stop = true;
        m_thread.join();
    }
    bool Fired() const { return m_fired; }

private:
    QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

} // namespace

class TestFifoReads : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fifoRefusedAtStartup_data() {
        QTest::addColumn<QString>("fifo");     // file of the program folder made a FIFO
        QTest::addColumn<QString>("settings"); // lvPlus.ini, unless it is the FIFO
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("faceShown");
        const QString homeText = QStringLiteral("[Startup]\nHomeKind=1\n");
        QTest::newRow("face picture")
            << QStringLiteral("Language/Sam.png") << QString() << QStringList() << false;
        QTest::newRow("settings file")
            << QStringLiteral("lvPlus.ini") << QString() << QStringList() << true;
        QTest::newRow("home text")
            << QStringLiteral("MyReadings/HomeStart.txt") << homeText << QStringList() << true;
        QTest::newRow("home file") << QStringLiteral("home.txt")
                                   << QStringLiteral("[Startup]\nHomeKind=2\nHomeFile=@home.txt\n")
                                   << QStringList() << true;
        QTest::newRow("command-line document") << QStringLiteral("doc.txt") << QString()
                                               << QStringList{QStringLiteral("@doc.txt")} << true;
    }
    void fifoRefusedAtStartup() {
        QFETCH(QString, fifo);
        QFETCH(QString, settings);
        QFETCH(QStringList, args);
        QFETCH(bool, faceShown);
        ProgramFolder dir;
        const QString fifoPath = dir.File(fifo);
        QFile::remove(fifoPath);
        QVERIFY(::mkfifo(QFile::encodeName(fifoPath).constData(), 0600) == 0);
        if (!settings.isEmpty())
            dir.Write(QStringLiteral("lvPlus.ini"), QString(settings).replace(u'@', dir.Path()));
        for (QString &a : args)
            a.replace(u'@', dir.Path());

        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<TfrmMain> form;
        {
            FifoWatchdog watchdog(fifoPath);
            form = dir.Start(args);
            QVERIFY2(!watchdog.Fired(), "start-up waited for a writer of the FIFO");
        }
        QVERIFY(clock.elapsed() < kWatchdogMs);
        QVERIFY(form->FSettingsLoaded);
        // The Sam face is the default voice's: a FIFO in its place leaves the face empty.
        QCOMPARE(!form->imgFace->pixmap().isNull(), faceShown);
        QCOMPARE(form->PlusMemo1->Modified(), false);
        form.reset();
    }
};

LECTAVO_APP_TEST_MAIN(TestFifoReads)
#include "test_fifo_reads.moc"
