// SPDX-License-Identifier: GPL-3.0-or-later
// The options dialog on a real X display (the test command's Xvfb): opened from the Tools menu
// with the mouse, the Appearance tab chosen, the low-vision button pressed and the dialog closed
// with Ok. A screenshot taken while it is open must show the preview black with white text and
// the first word on red; the picture stays in the build's Testing folder to be looked at.

#include "testsupport/AppFixture.h"

#include "components/editor/PlusMemoU.h"
#include "options/OptionsAppearancePage.h"
#include "options/frmOptionsU.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace lectavo;
using namespace lectavo::testing;

class TestOptionsXvfb : public WindowTest {
    Q_OBJECT
private Q_SLOTS:
    void lowVisionFromTheToolsMenu() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X display: run under xvfb-run (scripts/test.sh)");
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->AutoSpeak = true;
        m_form = m_dir->Start();
        F().ShowAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&F()));

        const QString shot = QStringLiteral(LECTAVO_BINARY_DIR "/Testing/options-low-vision.png");
        QDir().mkpath(QStringLiteral(LECTAVO_BINARY_DIR "/Testing"));
        bool handled = false;
        int shotResult = -1;
        int black = 0, white = 0, red = 0, area = 0;
        QString title;
        // Acts in the dialog once its modal loop runs, as the user would.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *d = qobject_cast<TfrmOptions *>(QApplication::activeModalWidget());
            if (handled || !d || !d->isVisible())
                return;
            handled = true;
            poll.stop();
            title = d->windowTitle();
            QTabBar *tabs = d->pagControlOptions->tabBar();
            // The two other pages as they look, for a person to check.
            for (int page : {0, 1}) {
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
                QTest::qWait(200);
                QProcess::execute(
                    QStringLiteral("import"),
                    {QStringLiteral("-window"), QStringLiteral("root"),
                     QStringLiteral(LECTAVO_BINARY_DIR "/Testing/options-page-%1.png").arg(page)});
            }
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
            QTest::mouseClick(d->tabAppearance->btnLowVision, Qt::LeftButton);
            QTest::qWait(300); // let it paint
            shotResult =
                QProcess::execute(QStringLiteral("import"),
                                  {QStringLiteral("-window"), QStringLiteral("root"), shot});
            const QImage img(shot);
            QWidget *preview = d->tabAppearance->pmuFullScreen->viewport();
            const QRect r(preview->mapToGlobal(QPoint(0, 0)), preview->size());
            area = r.width() * r.height();
            for (int y = r.top(); y <= r.bottom() && !img.isNull(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QRgb p = img.pixel(x, y);
                    black += p == qRgb(0, 0, 0);
                    white += p == qRgb(255, 255, 255);
                    red += p == qRgb(255, 0, 0);
                }
            QTest::mouseClick(d->btnOptionsOK, Qt::LeftButton);
        });
        poll.start(20);

        QMenuBar *bar = F().menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(F().Tools1->menuAction()).center());
        QTRY_VERIFY(F().Tools1->isVisible());
        // The dialog's modal loop runs inside this click and ends with its Ok.
        QTest::mouseClick(F().Tools1, Qt::LeftButton, {},
                          F().Tools1->actionGeometry(F().Options1).center());
        QTRY_VERIFY(handled);
        QTRY_VERIFY(!F().frmOptions->isVisible());

        QCOMPARE(title, QStringLiteral("Options - ") + TApplication::Title());
        QCOMPARE(shotResult, 0);
        QVERIFY2(black > area / 2,
                 qPrintable(QStringLiteral("black %1 of %2").arg(black).arg(area)));
        QVERIFY2(white > 100, qPrintable(QStringLiteral("white %1").arg(white)));
        QVERIFY2(red > 100, qPrintable(QStringLiteral("red %1").arg(red)));
        // Ok handed the scheme to the editor.
        QCOMPARE(Memo().Color(), QColor(Qt::black));
        QCOMPARE(Memo().Font().pointSize(), 36);
        QCOMPARE(F().FDisplayScheme.SpokenWordColor, 0x0000FF);
        qunsetenv("XDG_CONFIG_HOME");
    }
};

LECTAVO_APP_TEST_MAIN(TestOptionsXvfb)
#include "test_options_xvfb.moc"
