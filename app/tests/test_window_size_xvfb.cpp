// SPDX-License-Identifier: GPL-3.0-or-later
// The main window in a real X window: the size the user gives it survives the window being
// shown again (restored from minimized, or restored by a later start's hand-off) and is the
// size written to the settings file at exit.

#include "testsupport/AppFixture.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

// Runs the event loop until everything posted so far (such as the window's own work queued
// when it was shown) has been handled.
void HandlePosted() {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

class TestWindowSizeXvfb : public WindowTest {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<ProgramFolder>();
        m_form = m_dir->Start();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        HandlePosted();
        QCOMPARE(m_form->OuterSize(), QSize(600, 480));
    }
    void cleanup() { CloseWindow(); }

    void userSizeSurvivesShowingAgain_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("hidden, then shown") << 0;
        QTest::newRow("hidden, then restored as a hand-off restores") << 1;
        QTest::newRow("minimized, then restored") << 2;
    }
    void userSizeSurvivesShowingAgain() {
        QFETCH(int, how);
        // What a drag on the window's border ends in.
        const QSize chosen(430, 310);
        m_form->resize(chosen);
        HandlePosted();
        QCOMPARE(m_form->size(), chosen);

        switch (how) {
        case 0:
            m_form->hide();
            m_form->show();
            break;
        case 1:
            m_form->hide();
            m_form->showNormal();
            m_form->raise();
            m_form->activateWindow();
            break;
        default:
            m_form->showMinimized();
            HandlePosted();
            m_form->showNormal();
            break;
        }
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        HandlePosted();
        QCOMPARE(m_form->size(), chosen);

        const QSize outer = m_form->OuterSize();
        CloseWindowKeepingFolder();
        const QString ini = m_dir->Read(QStringLiteral("lvPlus.ini"));
        QVERIFY2(
            ini.contains(
                QStringLiteral("Height=%1\nWidth=%2\n").arg(outer.height()).arg(outer.width())),
            qPrintable(ini));
    }

    // A size the program sets while the window is hidden is the one it shows with.
    void sizeSetWhileHiddenAppliesOnShow() {
        m_form->hide();
        m_form->SetOuterSize(500, 400);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        HandlePosted();
        QCOMPARE(m_form->OuterSize(), QSize(500, 400));
    }

private:
    // Ends the window (which writes the settings file) and keeps the program folder to read.
    void CloseWindowKeepingFolder() { m_form.reset(); }
};

LECTAVO_APP_TEST_MAIN(TestWindowSizeXvfb)
#include "test_window_size_xvfb.moc"
