// SPDX-License-Identifier: GPL-3.0-or-later
// The window's look through the real main window: the display scheme at start-up and after the
// options dialog, the font-size slider, the two button layouts, the Controls and tray menus
// during a reading, and the stay-on-top style.

#include "testsupport/AppFixture.h"

#include "app/SettingsFile.h"
#include "components/widgets/TAbVSlider.h"
#include "components/widgets/TSpeedButton.h"
#include "display/DisplayRules.h"
#include "testsupport/TestFiles.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

using namespace lectavo;
using namespace lectavo::testing;

namespace {

// Counts the font changes an editor receives.
class FontChangeCounter : public QObject {
public:
    explicit FontChangeCounter(QWidget *w) { w->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::FontChange)
            ++Count;
        return false;
    }
};

} // namespace

class TestDisplay : public WindowTest {
    Q_OBJECT
private:
    void Open(const QString &settings = QString()) {
        m_dir = std::make_unique<ProgramFolder>();
        m_dir->AutoSpeak = false;
        if (!settings.isEmpty())
            m_dir->Write(QStringLiteral("lvPlus.ini"), settings);
        m_form = m_dir->Start();
    }
    // Opens a menu as the user would, so its opening handler runs, and closes it again.
    static void OpenMenu(QMenu *menu) {
        menu->popup(QPoint(10, 10));
        menu->hide();
    }

private Q_SLOTS:
    // The window goes before its folder: it writes its settings file there when destroyed.
    void cleanup() { CloseWindow(); }

    // Each row: a settings file's FullScreen section, the editor's font before, then either a
    // scheme applied as the options dialog does when it closes or a move of the font-size
    // slider; then the editor, the slider, the font changes and HomeSize as written at exit.
    void schemeAndSlider_data() {
        QTest::addColumn<QString>("fullScreen"); // keys in the settings file, empty for none
        QTest::addColumn<bool>("smallCaps");     // the editor's font had small capitals before
        QTest::addColumn<QString>("name");       // the scheme applied; empty for none
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("color");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("background");
        QTest::addColumn<int>("slider"); // moved to this value; 0 for no move
        QTest::addColumn<QString>("wantName");
        QTest::addColumn<int>("wantSize");
        QTest::addColumn<int>("wantColor");
        QTest::addColumn<bool>("wantBold");
        QTest::addColumn<int>("wantBackground");
        QTest::addColumn<bool>("wantSmallCaps");
        QTest::addColumn<int>("wantSlider");
        QTest::addColumn<int>("wantFontChanges");
        QTest::addColumn<int>("wantHomeSize");
        const QString none;
        const QString arial = QStringLiteral("Arial");
        const int pale = 0xCCFFFF;
        QTest::newRow("scheme from the settings file at start-up")
            << QStringLiteral("HomeFont=DejaVu Serif\nHomeSize=14\nHomeText=255\n"
                              "HomeBackground=0\n")
            << false << none << 0 << 0 << 0 << 0 << 0 << QStringLiteral("DejaVu Serif") << 14 << 255
            << false << 0 << false << 14 << 0 << 14;
        QTest::newRow("slider at 6 gives 7")
            << none << false << none << 0 << 0 << 0 << 0 << 6 << arial << 7 << 0 << false << pale
            << false << 6 << 1 << 7;
        QTest::newRow("slider at 20") << none << false << none << 0 << 0 << 0 << 0 << 20 << arial
                                      << 20 << 0 << false << pale << false << 20 << 1 << 20;
        QTest::newRow("12-point scheme: slider 12, font set once")
            << none << false << arial << 12 << 0 << 0 << pale << 0 << arial << 12 << 0 << false
            << pale << false << 12 << 1 << 12;
        QTest::newRow("colour-only difference replaces the whole font")
            << none << true << arial << 10 << 0xFF << 0 << pale << 0 << arial << 10 << 0xFF << false
            << pale << false << 10 << 1 << 10;
        QTest::newRow("unchanged scheme leaves the font alone")
            << none << true << arial << 10 << 0 << 0 << pale << 0 << arial << 10 << 0 << false
            << pale << true << 10 << 0 << 10;
        QTest::newRow("name differing in letter case")
            << none << false << QStringLiteral("arial") << 10 << 0 << 0 << pale << 0
            << QStringLiteral("arial") << 10 << 0 << false << pale << false << 10 << 1 << 10;
        QTest::newRow("style only") << none << false << arial << 10 << 0 << int(fsBold) << pale << 0
                                    << arial << 10 << 0 << true << pale << false << 10 << 1 << 10;
        QTest::newRow("low-vision scheme")
            << none << false << arial << 36 << 0xFFFFFF << 0 << 0 << 0 << arial << 36 << 0xFFFFFF
            << false << 0 << false << 36 << 1 << 36;
        // The slider stops at its ends; its handler must not cut the scheme's size to them.
        QTest::newRow("scheme above the slider's range")
            << none << false << arial << 50 << 0 << 0 << pale << 0 << arial << 50 << 0 << false
            << pale << false << 42 << 1 << 50;
        QTest::newRow("scheme below the slider's range")
            << none << false << arial << 5 << 0 << 0 << pale << 0 << arial << 5 << 0 << false
            << pale << false << 6 << 1 << 5;
    }
    void schemeAndSlider() {
        QFETCH(QString, fullScreen);
        QFETCH(bool, smallCaps);
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(int, color);
        QFETCH(int, style);
        QFETCH(int, background);
        QFETCH(int, slider);
        Open(fullScreen.isEmpty() ? QString() : QStringLiteral("[FullScreen]\n") + fullScreen);
        if (smallCaps) {
            QFont f = Memo().Font();
            f.setCapitalization(QFont::SmallCaps);
            Memo().SetFont(f, Memo().FontColor());
        }
        FontChangeCounter changes(&Memo());
        if (!name.isEmpty()) {
            F().FDisplayScheme.TextFont.Name = name;
            F().FDisplayScheme.TextFont.Size = size;
            F().FDisplayScheme.TextFont.Color = color;
            F().FDisplayScheme.TextFont.Style = style;
            F().FDisplayScheme.Background = background;
            F().ApplyDisplayScheme();
        }
        if (slider)
            F().SliderFontSize->SetValue(slider);

        QTEST(Memo().Font().family(), "wantName");
        QTEST(Memo().Font().pointSize(), "wantSize");
        QTEST(ValueFromColor(Memo().FontColor()), "wantColor");
        QTEST(Memo().Font().bold(), "wantBold");
        QTEST(ValueFromColor(Memo().Color()), "wantBackground");
        QTEST(Memo().Font().capitalization() == QFont::SmallCaps, "wantSmallCaps");
        QTEST(int(F().SliderFontSize->Value()), "wantSlider");
        QTEST(changes.Count, "wantFontChanges");
        QVERIFY(!F().FUpdating);
        CloseWindow(); // writes the settings file
    }

    // The slider moved by keys to its lowest position: the editor gets 7 points, and the size
    // reaches the settings file at exit.
    void sliderByKeysWrittenAtExit() {
        Open();
        F().SliderFontSize->setFocus();
        QTest::keyClick(F().SliderFontSize, Qt::Key_Home);
        QCOMPARE(int(F().SliderFontSize->Value()), 6);
        QCOMPARE(Memo().Font().pointSize(), 7);
        QCOMPARE(F().FDisplayScheme.TextFont.Size, 7);
        auto dir = std::move(m_dir);
        m_form.reset();
        QCOMPARE(IniValue(dir->Read(QStringLiteral("lvPlus.ini")), QStringLiteral("HomeSize")),
                 QStringLiteral("7"));
    }

    // True, true, false: the first call lays out the large column, the second leaves everything
    // as it is (even a size changed in between), the third gives back the normal layout exactly.
    void largeButtons() {
        Open();
        F().show();
        QVERIFY(QTest::qWaitForWindowExposed(&F()));
        const QList<TSpeedButton *> buttons{F().sbtnVCRPlay,         F().sbtnVCRPause,
                                            F().sbtnVCRStop,         F().sbtnVCRFastForward,
                                            F().sbtnVCRFastBackward, F().sbtnVCRPlaySelection,
                                            F().sbtnVCRPastePlay,    F().sbtnVCRPlayBegin};
        QList<int> tops;
        for (TSpeedButton *b : buttons)
            tops << b->y();
        const int sliderTops[] = {F().AbVSlider1->y(), F().SliderFontSize->y()};
        const int sliderHeight = F().SliderFontSize->height();
        const auto check = [&](int column, int width, int pixels, bool bold, int sliderWidth,
                               int sliderLeft) {
            QTRY_COMPARE(F().pnlVCRControls->width(), column);
            QCOMPARE(F().pnlClipbtn->x(), column);
            for (int i = 0; i < buttons.size(); ++i) {
                QCOMPARE(buttons[i]->geometry(), QRect(9, tops[i], width, 48));
                QCOMPARE(buttons[i]->font().pixelSize(), pixels);
                QCOMPARE(buttons[i]->font().bold(), bold);
                QVERIFY(!buttons[i]->font().italic() && !buttons[i]->font().underline());
            }
            int i = 0;
            for (TAbVSlider *s : {F().AbVSlider1, F().SliderFontSize}) {
                QCOMPARE(s->geometry(),
                         QRect(sliderLeft, sliderTops[i++], sliderWidth, sliderHeight));
                QCOMPARE(s->ButtonSize(), sliderWidth);
            }
        };
        F().SetLargeButtons(true);
        QVERIFY(F().FLargeButtons);
        check(140, 124, 20, true, 29, 15);
        F().sbtnVCRStop->resize(100, 48);
        F().SetLargeButtons(true);
        QCOMPARE(F().sbtnVCRStop->width(), 100);
        F().sbtnVCRStop->resize(124, 48);
        F().SetLargeButtons(false);
        QVERIFY(!F().FLargeButtons);
        check(72, 56, 14, false, 18, 20);
    }

    // Opening the Controls menu and the tray menu during a reading started by Play, while it
    // runs and while it is paused; then after the reading stopped.
    void menusDuringReading() {
        Open();
        Memo().Lines().SetText(QStringLiteral("One sentence here. Another one there."));
        QTest::mouseClick(F().sbtnVCRPlay, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return m_dir->Engine->Busy(); }, kWait));
        // The spoken word is drawn in the scheme's spoken-word colour.
        QCOMPARE(Memo().SelBackColor(), ColorFromValue(F().FDisplayScheme.SpokenWordColor));

        OpenMenu(F().Controls1);
        QVERIFY(!F().mainPlay->isEnabled());
        QVERIFY(!F().mainPlaySelection->isEnabled());
        QVERIFY(F().mainPause->isEnabled());
        QVERIFY(F().mainStop->isEnabled());

        OpenMenu(F().mnuTaskBarPopup);
        QVERIFY(!F().mnuTKPlay->isEnabled());
        QVERIFY(!F().mnuTKPlaySelection->isEnabled());
        QVERIFY(!F().mnuTKPlayBegin->isEnabled());
        QVERIFY(!F().mnuTKPastePlay->isEnabled());
        QVERIFY(F().mnuTKPause->isEnabled() && F().mnuTKStop->isEnabled());
        QCOMPARE(F().mnuTKPause->text(), QStringLiteral("P&ause"));

        QTest::mouseClick(F().sbtnVCRPause, Qt::LeftButton);
        QVERIFY(F().sbtnVCRPause->Down());
        OpenMenu(F().mnuTaskBarPopup);
        QCOMPARE(F().mnuTKPause->text(), QStringLiteral("Resume"));
        QVERIFY(F().mnuTKPause->isEnabled());
        // Resuming from the tray menu; the next opening shows the Pause item's caption again.
        F().mnuTKPause->trigger();
        QVERIFY(!F().sbtnVCRPause->Down());
        OpenMenu(F().mnuTaskBarPopup);
        QCOMPARE(F().mnuTKPause->text(), F().mainPause->text());

        QTest::mouseClick(F().sbtnVCRStop, Qt::LeftButton);
        QTRY_VERIFY(!F().FReading);
        OpenMenu(F().mnuTaskBarPopup);
        QVERIFY(F().mnuTKPlay->isEnabled());
        QVERIFY(!F().mnuTKPause->isEnabled() && !F().mnuTKStop->isEnabled());
        OpenMenu(F().Controls1);
        QVERIFY(F().mainPlay->isEnabled() && !F().mainStop->isEnabled());
    }

    void stayOnTopStyle() {
        Open();
        F().show();
        QVERIFY(QTest::qWaitForWindowExposed(&F()));
        QVERIFY(!F().StayOnTopStyle());
        F().SetStayOnTopStyle(true);
        QVERIFY(F().StayOnTopStyle());
        QVERIFY(F().isVisible()); // the flag change does not leave the window hidden
        F().SetStayOnTopStyle(false);
        QVERIFY(!F().StayOnTopStyle());
        QVERIFY(F().isVisible());
    }

    void programIcon() {
        Open();
        const QIcon icon = TfrmMain::ProgramIcon();
        QVERIFY(!icon.isNull());
        for (int size : {16, 22, 32, 48})
            QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        // The window takes it just after its first frame.
        QVERIFY(F().windowIcon().isNull());
        F().ShowAtStart();
        QTRY_VERIFY_WITH_TIMEOUT(!F().windowIcon().isNull(), kWait);
        QCOMPARE(F().antTaskbarIcon1->toolTip(),
                 QStringLiteral("Lectavo 2002 - Right-click for options"));
        QCOMPARE(F().antTaskbarIcon1->contextMenu(), F().mnuTaskBarPopup);
        QVERIFY(!F().antTaskbarIcon1->isVisible()); // no tray icon without the setting
    }
};

LECTAVO_APP_TEST_MAIN(TestDisplay)
#include "test_display.moc"
