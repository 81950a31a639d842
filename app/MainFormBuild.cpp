// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the main window's controls and menus in their design state, before start-up runs.

#include "app/MainFormU.h"
#include "app/SettingsFile.h"
#include "components/widgets/AccessibleDecor.h"
#include "components/widgets/ButtonImages.h"
#include "components/widgets/TAbVSlider.h"
#include "components/widgets/TExplorerButton.h"
#include "components/widgets/THTMLHint.h"
#include "components/widgets/TKITTScanner.h"
#include "components/widgets/TSpeedButton.h"
#include "display/DisplayRules.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace lectavo {

namespace {

// The dark grey painted behind every panel that MakePanel makes.
const QColor kPanelColor(0x4E, 0x4E, 0x4E);

// Without setAutoFillBackground the child widget paints no background, so the palette's Window
// colour would never show and the parent would show through. The object name lets the panel be
// found by name like the designed controls.
QWidget *MakePanel(QWidget *parent, const char *name) {
    auto *w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, kPanelColor);
    w->setPalette(p);
    return w;
}

// Menu items keep their shortcuts for display and for the window's own shortcut dispatch;
// the widget-local context keeps Qt from firing them by itself (see DispatchShortcut).
QAction *Item(QMenu *menu, const char *name, const QString &caption,
              const QKeySequence &shortcut = QKeySequence()) {
    auto *a = new QAction(caption, menu);
    a->setObjectName(QString::fromLatin1(name));
    // Only an action that has a shortcut gets the widget-local context. An empty sequence leaves
    // the action with no shortcut and Qt's default context.
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WidgetShortcut);
    }
    menu->addAction(a);
    return a;
}

// The label has no layout: it sits at the given left and top in its parent, with 8-point text in
// the given colour set through the palette's WindowText.
QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, const QColor &color,
                  int left, int top) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    QFont f = l->font();
    f.setPointSize(8);
    l->setFont(f);
    l->move(left, top);
    return l;
}

} // namespace

// The menus must be built first. BuildControls hands PopupMenu1 to the editor and
// mnuPastePlayOptions to the clipboard button, and both would still be null if the order were
// swapped.
void TfrmMain::BuildForm() {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Lectavo Plus"));
    BuildMenus();
    BuildControls();
}

// Each item is made through Item(), so shortcuts use the widget context, and its pointer is kept
// in a member field. Only a few items are connected here; the rest of the connections are made
// elsewhere.
void TfrmMain::BuildMenus() {
    QMenuBar *bar = menuBar();

    File1 = bar->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    New1 = Item(File1, "New1", QStringLiteral("New"), QKeySequence(Qt::CTRL | Qt::Key_N));
    Open1 = Item(File1, "Open1", QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    Close1 = Item(File1, "Close1", QStringLiteral("&Close"));
    Save1 = Item(File1, "Save1", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    // Auto Save starts ticked but is hidden, so the user never sees or changes it from this menu.
    AutoSave1 = Item(File1, "AutoSave1", QStringLiteral("Auto Save"));
    AutoSave1->setCheckable(true);
    AutoSave1->setChecked(true);
    AutoSave1->setVisible(false);
    SaveAs1 = Item(File1, "SaveAs1", QStringLiteral("Save &As..."));
    File1->addSeparator();
    InsertFile1 = Item(File1, "InsertFile1", QStringLiteral("&Insert File..."));
    Print1 = Item(File1, "Print1", QStringLiteral("&Print..."), QKeySequence(Qt::CTRL | Qt::Key_P));
    Printselection1 = Item(File1, "Printselection1", QStringLiteral("Print selection..."));
    File1->addSeparator();
    Exit1 = Item(File1, "Exit1", QStringLiteral("E&xit"));
    connect(Exit1, &QAction::triggered, this, &TfrmMain::Exit1Click);

    Edit1 = bar->addMenu(QStringLiteral("&Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Undo1 = Item(Edit1, "Undo1", QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    // The caption only names Ctrl+Shift+Z in its text; no key sequence is set, so this action has
    // no shortcut of its own. The same holds for the popup twin.
    Redo1 = Item(Edit1, "Redo1", QStringLiteral("&Redo (Ctrl+Shift+Z)"));
    Edit1->addSeparator();
    Cut1 = Item(Edit1, "Cut1", QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X));
    Copy1 = Item(Edit1, "Copy1", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    Paste1 = Item(Edit1, "Paste1", QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    Edit1->addSeparator();
    Clear1 = Item(Edit1, "Clear1", QStringLiteral("Cle&ar"), QKeySequence(Qt::Key_Delete));
    SelectAll1 = Item(Edit1, "SelectAll1", QStringLiteral("Select A&ll"),
                      QKeySequence(Qt::CTRL | Qt::Key_A));
    ClearAll1 = Item(Edit1, "ClearAll1", QStringLiteral("Clear A&ll"),
                     QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
    Edit1->addSeparator();
    Find1 = Item(Edit1, "Find1", QStringLiteral("&Find..."), QKeySequence(Qt::CTRL | Qt::Key_F));
    RepeatFind1 =
        Item(Edit1, "RepeatFind1", QStringLiteral("&Repeat Find"), QKeySequence(Qt::Key_F3));
    // Repeat Find starts disabled, and so does its popup twin further down.
    RepeatFind1->setEnabled(false);
    Replace1 =
        Item(Edit1, "Replace1", QStringLiteral("R&eplace..."), QKeySequence(Qt::CTRL | Qt::Key_H));

    Controls1 = bar->addMenu(QStringLiteral("&Controls"));
    Controls1->setObjectName(QStringLiteral("Controls1"));
    // Play and Pause show Ctrl-Space in their captions, but no QKeySequence is set on these
    // actions.
    mainPlay = Item(Controls1, "mainPlay", QStringLiteral("&Play    [Ctrl-Space]"));
    mainPlay->setIcon(ButtonImages::Icon(ButtonImages::biPlay));
    mainPause = Item(Controls1, "mainPause", QStringLiteral("P&ause [Ctrl-Space]"));
    mainPause->setIcon(ButtonImages::Icon(ButtonImages::biPause));
    mainStop = Item(Controls1, "mainStop", QStringLiteral("&Stop"));
    mainStop->setIcon(ButtonImages::Icon(ButtonImages::biStop));
    mainPasteandPlay = Item(Controls1, "mainPasteandPlay", QStringLiteral("Paste and Pla&y"));
    mainPasteandPlay->setIcon(ButtonImages::Icon(ButtonImages::biPastePlay));
    mainPlayfrombeginning =
        Item(Controls1, "mainPlayfrombeginning", QStringLiteral("Play from &beginning"));
    mainPlayfrombeginning->setIcon(ButtonImages::Icon(ButtonImages::biPlayBegin));
    mainPlaySelection = Item(Controls1, "mainPlaySelection", QStringLiteral("Pla&y selection"));
    mainPlaySelection->setIcon(ButtonImages::Icon(ButtonImages::biPlaySelection));
    Controls1->addSeparator();
    mainFastforward = Item(Controls1, "mainFastforward", QStringLiteral("&Fast forward"));
    mainFastforward->setIcon(ButtonImages::Icon(ButtonImages::biFastForward));
    mainFastbackward = Item(Controls1, "mainFastbackward", QStringLiteral("Fast back&ward"));
    mainFastbackward->setIcon(ButtonImages::Icon(ButtonImages::biFastBackward));

    Tools1 = bar->addMenu(QStringLiteral("&Tools"));
    Tools1->setObjectName(QStringLiteral("Tools1"));
    Options1 = Item(Tools1, "Options1", QStringLiteral("&Options"));

    Language1 = bar->addMenu(QStringLiteral("&Language"));
    Language1->setObjectName(QStringLiteral("Language1"));
    // The whole Language menu is hidden. Its items are also disabled, and the action group makes
    // them exclusive, with US English ticked.
    Language1->menuAction()->setVisible(false);
    auto *languages = new QActionGroup(Language1);
    USEnglish1 = Item(Language1, "USEnglish1", QStringLiteral("US English"));
    French1 = Item(Language1, "French1", QStringLiteral("&French"));
    Spanish1 = Item(Language1, "Spanish1", QStringLiteral("&Spanish"));
    German1 = Item(Language1, "German1", QStringLiteral("&German"));
    for (QAction *a : {USEnglish1, French1, Spanish1, German1}) {
        a->setCheckable(true);
        a->setEnabled(false);
        languages->addAction(a);
    }
    USEnglish1->setChecked(true);

    Help1 = bar->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    Content1 = Item(Help1, "Content1", QStringLiteral("&Content"), QKeySequence(Qt::Key_F1));
    mnuHelpPrintableManual =
        Item(Help1, "mnuHelpPrintableManual", QStringLiteral("&Printable manual"));
    Help1->addSeparator();
    mnuHelpSamples = Help1->addMenu(QStringLiteral("Samples"));
    mnuHelpSamples->setObjectName(QStringLiteral("mnuHelpSamples"));
    // Names and captions are paired by index, and the loop below walks eight of each, so both
    // arrays must keep exactly eight entries in the same order.
    const char *sampleNames[] = {"mnuSamplesInstructions", "mnuSamplesChallenge",
                                 "mnuSamplesLongDocs",     "mnuSamplesChildrenLearn",
                                 "mnuSamplesProofRead",    "mnuSamplesQuiz",
                                 "mnuSamplesReadBookFree", "mnuSamplesHowSmart"};
    const QString sampleCaptions[] = {
        QStringLiteral("Instructions"),         QStringLiteral("Take the Lectavo challenge"),
        QStringLiteral("Read long documents"),  QStringLiteral("Children can learn..."),
        QStringLiteral("Proof read documents"), QStringLiteral("Take a Quiz"),
        QStringLiteral("Read books for free"),  QStringLiteral("How smart is Lectavo")};
    // The data 0 to 7 is the item's position in the Samples menu, and SampleItems keeps the
    // actions in that same order.
    for (int i = 0; i < 8; ++i) {
        QAction *a = Item(mnuHelpSamples, sampleNames[i], sampleCaptions[i]);
        a->setData(i);
        SampleItems << a;
    }
    Help1->addSeparator();
    mnuHelpWebSite = Item(Help1, "mnuHelpWebSite", QStringLiteral("www.lectavo.org"));
    Help1->addSeparator();
    About1 = Item(Help1, "About1", QStringLiteral("&About Lectavo..."));

    // The editor's popup menu: each item runs the handler of its Edit-menu twin.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    mnuPopupUndo = Item(PopupMenu1, "mnuPopupUndo", QStringLiteral("&Undo"),
                        QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuPopupRedo = Item(PopupMenu1, "mnuPopupRedo", QStringLiteral("&Redo (Ctrl+Shift+Z)"));
    PopupMenu1->addSeparator();
    mnuPopupCut =
        Item(PopupMenu1, "mnuPopupCut", QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuPopupCopy = Item(PopupMenu1, "mnuPopupCopy", QStringLiteral("&Copy"),
                        QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuPopupPaste = Item(PopupMenu1, "mnuPopupPaste", QStringLiteral("&Paste"),
                         QKeySequence(Qt::CTRL | Qt::Key_V));
    PopupMenu1->addSeparator();
    mnuPopupClear =
        Item(PopupMenu1, "mnuPopupClear", QStringLiteral("Cle&ar"), QKeySequence(Qt::Key_Delete));
    mnuPopupSelectAll = Item(PopupMenu1, "mnuPopupSelectAll", QStringLiteral("Select A&ll"),
                             QKeySequence(Qt::CTRL | Qt::Key_A));
    mnuPopupClearAll = Item(PopupMenu1, "mnuPopupClearAll", QStringLiteral("Clear A&ll"),
                            QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
    PopupMenu1->addSeparator();
    mnuPopupFind = Item(PopupMenu1, "mnuPopupFind", QStringLiteral("&Find..."),
                        QKeySequence(Qt::CTRL | Qt::Key_F));
    mnuPopupRepeatFind = Item(PopupMenu1, "mnuPopupRepeatFind", QStringLiteral("&Repeat Find"),
                              QKeySequence(Qt::Key_F3));
    mnuPopupRepeatFind->setEnabled(false);
    mnuPopupReplace = Item(PopupMenu1, "mnuPopupReplace", QStringLiteral("R&eplace..."),
                           QKeySequence(Qt::CTRL | Qt::Key_H));

    // Editing commands that work now; the others are added with their subsystems.
    const std::pair<QAction *, void (TfrmMain::*)()> editHandlers[] = {
        {Undo1, &TfrmMain::Undo1Click},
        {mnuPopupUndo, &TfrmMain::Undo1Click},
        {Redo1, &TfrmMain::Redo1Click},
        {mnuPopupRedo, &TfrmMain::Redo1Click},
        {Cut1, &TfrmMain::Cut1Click},
        {mnuPopupCut, &TfrmMain::Cut1Click},
        {Copy1, &TfrmMain::Copy1Click},
        {mnuPopupCopy, &TfrmMain::Copy1Click},
        {Paste1, &TfrmMain::Paste1Click},
        {mnuPopupPaste, &TfrmMain::Paste1Click},
        {Clear1, &TfrmMain::Clear1Click},
        {mnuPopupClear, &TfrmMain::Clear1Click},
        {SelectAll1, &TfrmMain::Selectall1Click},
        {mnuPopupSelectAll, &TfrmMain::Selectall1Click},
        {ClearAll1, &TfrmMain::ClearAll1Click},
        {mnuPopupClearAll, &TfrmMain::ClearAll1Click},
    };
    // Each pair connects one action to a member handler, so an Edit-menu item and its popup twin,
    // such as Undo1 and mnuPopupUndo, run the same method.
    for (const auto &[action, handler] : editHandlers)
        connect(action, &QAction::triggered, this, handler);
    // Edit1Click runs each time the Edit menu is about to open, and also when the editor's popup
    // opens (see the OnPopup connection), so one handler serves both menus.
    connect(Edit1, &QMenu::aboutToShow, this, &TfrmMain::Edit1Click);

    // The auto-clipboard modes: five radio items, their position is the mode number.
    mnuPastePlayOptions = new QMenu(this);
    mnuPastePlayOptions->setObjectName(QStringLiteral("mnuPastePlayOptions"));
    PastePlayGroup = new QActionGroup(mnuPastePlayOptions);
    DoNotPlayClipboard1 = Item(mnuPastePlayOptions, "DoNotPlayClipboard1",
                               QStringLiteral("OFF- Do not automatically Play clipboard"));
    PasteandPlayfrombeginning1 =
        Item(mnuPastePlayOptions, "PasteandPlayfrombeginning1",
             QStringLiteral("ON  - Paste at beginning of document and Play"));
    PasteandPlayfromEnd1 = Item(mnuPastePlayOptions, "PasteandPlayfromEnd1",
                                QStringLiteral("ON  - Paste at end of document and Play"));
    ClearthenPasteandPlay1 = Item(mnuPastePlayOptions, "ClearthenPasteandPlay1",
                                  QStringLiteral("ON  - Clear document, Paste and Play"));
    PasteatendofdocumentPlaylater1 =
        Item(mnuPastePlayOptions, "PasteatendofdocumentPlaylater1",
             QStringLiteral("ON  - Paste at end of document, but don't Play"));
    // The tag follows the order of the list: 0 off, 1 paste at beginning, 2 paste at end, 3 clear
    // and paste, 4 paste at end without playing. These are the TAutoClipboardMode numbers, so
    // reordering the list would change what each stored mode means. The group makes the items
    // exclusive, and the lambda passes the item itself to MnuClipboardClick.
    int tag = 0;
    for (QAction *a : {DoNotPlayClipboard1, PasteandPlayfrombeginning1, PasteandPlayfromEnd1,
                       ClearthenPasteandPlay1, PasteatendofdocumentPlaylater1}) {
        a->setCheckable(true);
        a->setData(tag);
        a->setIcon(ButtonImages::PastePlayIcon(tag));
        PastePlayGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { MnuClipboardClick(a); });
        ++tag;
    }
    // The tick starts on tag 2 (paste at end), which matches the clipboard button's
    // "Auto-Clipboard-END" caption set in BuildControls.
    PasteandPlayfromEnd1->setChecked(true);

    // The tray icon's menu; its items exist from the start, the icon comes later.
    mnuTaskBarPopup = new QMenu(this);
    mnuTaskBarPopup->setObjectName(QStringLiteral("mnuTaskBarPopup"));
    mnuTKShow = Item(mnuTaskBarPopup, "mnuTKShow", QStringLiteral("Show &Lectavo"));
    // Show brings the window back through RestoreApplication, the same call used when a later
    // start hands over its arguments.
    connect(mnuTKShow, &QAction::triggered, this, &TfrmMain::RestoreApplication);
    mnuTaskBarPopup->addSeparator();
    mnuTKPlay = Item(mnuTaskBarPopup, "mnuTKPlay", QStringLiteral("&Play"));
    mnuTKPause = Item(mnuTaskBarPopup, "mnuTKPause", QStringLiteral("P&ause"));
    mnuTKStop = Item(mnuTaskBarPopup, "mnuTKStop", QStringLiteral("&Stop"));
    mnuTKPastePlay = Item(mnuTaskBarPopup, "mnuTKPastePlay", QStringLiteral("Paste and Pla&y"));
    mnuTKPlayBegin =
        Item(mnuTaskBarPopup, "mnuTKPlayBegin", QStringLiteral("Play from &beginning"));
    mnuTKPlaySelection =
        Item(mnuTaskBarPopup, "mnuTKPlaySelection", QStringLiteral("P&lay selection"));
    mnuTaskBarPopup->addSeparator();
    mnuTKFF = Item(mnuTaskBarPopup, "mnuTKFF", QStringLiteral("&Fast forward"));
    mnuTKFB = Item(mnuTaskBarPopup, "mnuTKFB", QStringLiteral("Fast back&ward"));
    mnuTaskBarPopup->addSeparator();
    // The close path of the window's own Exit: the close question, then the settings.
    mnuTKExit = Item(mnuTaskBarPopup, "mnuTKExit", QStringLiteral("E&xit"));
    connect(mnuTKExit, &QAction::triggered, this, &TfrmMain::Exit1Click);
    // One picture index for each tray item, in the loop's order. The counter steps through both
    // lists together, so the array must stay at eight entries, one per item.
    const int trayPictures[] = {0, 1, 2, 3, 4, 9, 5, 6};
    int i = 0;
    for (QAction *a : {mnuTKPlay, mnuTKPause, mnuTKStop, mnuTKPastePlay, mnuTKPlayBegin,
                       mnuTKPlaySelection, mnuTKFF, mnuTKFB})
        a->setIcon(ButtonImages::Icon(trayPictures[i++]));
}

// The central widget is a column: a 6-pixel top strip, a middle row, and a 50-pixel bottom panel.
// The middle row holds the 72-pixel control column, the editor and the 60-pixel slider column.
// Inside the columns and the bottom panel, children are placed by fixed geometry rather than by
// layouts.
void TfrmMain::BuildControls() {
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("Client"));
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel2 = MakePanel(central, "Panel2");
    Panel2->setFixedHeight(6);
    outer->addWidget(Panel2);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    // Stretch 1 gives the middle row all the spare height, while the fixed-height strips above and
    // below keep their size.
    outer->addLayout(middle, 1);

    pnlVCRControls = MakePanel(central, "pnlVCRControls");
    pnlVCRControls->setFixedWidth(72);
    middle->addWidget(pnlVCRControls);

    PlusMemo1 = new TPlusMemoU(central);
    PlusMemo1->setObjectName(QStringLiteral("PlusMemo1"));
    // The same value as TDisplayScheme's default Background. The font on the next line matches
    // TFontSpec's defaults (Arial, 10 points, colour 0).
    PlusMemo1->SetColor(ColorFromValue(0xCCFFFF));
    PlusMemo1->SetFont(QFont(QStringLiteral("Arial"), 10), Qt::black);
    PlusMemo1->SetSeparators(QStringLiteral(" #*,-./:;=[]_{}"));
    PlusMemo1->SetUndoMaxSpace(65536);
    PlusMemo1->SetPopupMenu(PopupMenu1);
    middle->addWidget(PlusMemo1, 1);
    connect(PlusMemo1, &TPlusMemoU::OnPopup, this, &TfrmMain::Edit1Click);
    connect(PlusMemo1, &TPlusMemoU::OnSelMove, this, &TfrmMain::PlusMemo1SelMove);

    panSliderFace = MakePanel(central, "panSliderFace");
    panSliderFace->setFixedWidth(60);
    middle->addWidget(panSliderFace);

    panBottom = MakePanel(central, "panBottom");
    panBottom->setFixedHeight(50);
    outer->addWidget(panBottom);
    pnlClipbtn = new QWidget(panBottom);
    pnlClipbtn->setObjectName(QStringLiteral("pnlClipbtn"));
    // Left 72 lines the clipboard button up with the editor's left edge, since the control column
    // above it is 72 pixels wide.
    pnlClipbtn->setGeometry(72, 8, 273, 25);
    btnClipboard = new TExplorerButton(pnlClipbtn);
    btnClipboard->setObjectName(QStringLiteral("btnClipboard"));
    btnClipboard->setGeometry(0, 0, 273, 25);
    btnClipboard->SetCaption(QStringLiteral("Auto-Clipboard-END"));
    btnClipboard->SetHint(QStringLiteral("Control auto-read of clipboard"));
    btnClipboard->SetDropDownMenu(mnuPastePlayOptions);

    setCentralWidget(central);

    // Control column: flat speed buttons, picture above caption.
    struct ButtonDef {
        // field is the address of the member pointer to fill: the loop below stores each new
        // button through it, so the table alone decides which member gets which button.
        TSpeedButton **field;
        const char *name;
        const char *caption;
        QString hint;
        int picture, group, top;
        bool enabled;
    };
    // The hints of Stop and the skip buttons get their measured form after the first frame
    // (AfterFirstFrame); until then they say the same in lines that need no font measured.
    const ButtonDef buttons[] = {
        {&sbtnVCRPlay, "sbtnVCRPlay", "Play", THTMLHint::Title(QStringLiteral("Play")),
         ButtonImages::biPlay, 1, 9, true},
        {&sbtnVCRPause, "sbtnVCRPause", "Pause", THTMLHint::Title(QStringLiteral("Pause")),
         ButtonImages::biPause, 2, 57, false},
        {&sbtnVCRStop, "sbtnVCRStop", "Stop", THTMLHint::Stop(false), ButtonImages::biStop, 0, 105,
         false},
        {&sbtnVCRPlaySelection, "sbtnVCRPlaySelection", "Selection",
         THTMLHint::Title(QStringLiteral("Play selection")), ButtonImages::biPlaySelection, 4, 153,
         false},
        {&sbtnVCRFastForward, "sbtnVCRFastForward", "Forward", THTMLHint::FastForward(false),
         ButtonImages::biFastForward, 0, 156, true},
        {&sbtnVCRFastBackward, "sbtnVCRFastBackward", "Back", THTMLHint::FastBackward(false),
         ButtonImages::biFastBackward, 0, 204, true},
        {&sbtnVCRPastePlay, "sbtnVCRPastePlay", "ClipPlay",
         THTMLHint::Title(QStringLiteral("Paste from clipboard and play")),
         ButtonImages::biPastePlay, 5, 257, true},
        {&sbtnVCRPlayBegin, "sbtnVCRPlayBegin", "Top",
         THTMLHint::Title(QStringLiteral("Play from beginning")), ButtonImages::biPlayBegin, 6, 353,
         true},
    };
    // Every button is 56 by 48 pixels at left 9 in the 72-pixel column, with its top taken from
    // the table. SetAllowAllUp lets a button in a group be released, so no button in that group is
    // down. Pause, Stop and Selection start disabled.
    for (const ButtonDef &d : buttons) {
        auto *b = new TSpeedButton(QString::fromLatin1(d.caption), ButtonImages::Icon(d.picture),
                                   pnlVCRControls);
        b->setObjectName(QString::fromLatin1(d.name));
        b->setGeometry(9, d.top, 56, 48);
        b->SetGroupIndex(d.group);
        b->SetAllowAllUp(true);
        b->SetHint(d.hint);
        b->setEnabled(d.enabled);
        *d.field = b;
    }

    // Right column: speed and font-size sliders, the face, the activity bar, voice buttons.
    AbVSlider1 = new TAbVSlider(panSliderFace);
    AbVSlider1->setObjectName(QStringLiteral("AbVSlider1"));
    AbVSlider1->setGeometry(20, 9, 18, 95);
    AbVSlider1->SetRange(92, 360);
    AbVSlider1->SetValue(92);
    // Words per minute: the arrow keys step by 10, Page Up and Page Down by 50.
    AbVSlider1->SetSmallChange(10);
    AbVSlider1->SetLargeChange(50);
    AbVSlider1->setAccessibleName(QStringLiteral("Speed"));
    Label1 = MakeLabel(panSliderFace, "Label1", QStringLiteral("Speed"), Qt::white, 11, 105);

    // The font-size slider runs from 6 to 42 and starts at 8, a different value from the editor's
    // 10-point font set above.
    SliderFontSize = new TAbVSlider(panSliderFace);
    SliderFontSize->setObjectName(QStringLiteral("SliderFontSize"));
    SliderFontSize->setGeometry(20, 131, 18, 95);
    SliderFontSize->SetRange(6, 42);
    SliderFontSize->SetValue(8);
    SliderFontSize->setAccessibleName(QStringLiteral("Font Size"));
    Label2 = MakeLabel(panSliderFace, "Label2", QStringLiteral("Font Size"), Qt::white, 16, 229);
    Label2->setWordWrap(true);
    Label2->setFixedWidth(40);

    // A 36-by-36 sunken frame with a one-pixel line. The 32-by-32 picture label sits 2 pixels in
    // from each edge, inside the frame's black background.
    panFace = new QFrame(panSliderFace);
    panFace->setObjectName(QStringLiteral("panFace"));
    panFace->setGeometry(12, 267, 36, 36);
    panFace->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panFace->setLineWidth(1);
    panFace->setAutoFillBackground(true);
    QPalette facePalette = panFace->palette();
    facePalette.setColor(QPalette::Window, Qt::black);
    panFace->setPalette(facePalette);
    imgFace = new QLabel(panFace);
    imgFace->setObjectName(QStringLiteral("imgFace"));
    imgFace->setGeometry(2, 2, 32, 32);
    imgFace->setAlignment(Qt::AlignCenter);
    imgFace->setToolTip(QStringLiteral("Please do not click on face"));

    KITTScanner1 = new TKITTScanner(panSliderFace);
    KITTScanner1->setObjectName(QStringLiteral("KITTScanner1"));
    KITTScanner1->setGeometry(12, 307, 36, 5);
    // Five lights in a strip 36 by 5 pixels, just under the face frame.
    KITTScanner1->SetLightCount(5);
    KITTScanner1->SetScanColor(TKITTScanner::scGreen);

    btnPreviousFace = new TSpeedButton(QString(), ButtonImages::Icon(ButtonImages::biFacePrevious),
                                       panSliderFace);
    btnPreviousFace->setObjectName(QStringLiteral("btnPreviousFace"));
    btnPreviousFace->setGeometry(8, 321, 22, 17);
    btnPreviousFace->SetHint(QStringLiteral("Change voice"));
    btnNextFace =
        new TSpeedButton(QString(), ButtonImages::Icon(ButtonImages::biFaceNext), panSliderFace);
    btnNextFace->setObjectName(QStringLiteral("btnNextFace"));
    btnNextFace->setGeometry(31, 321, 22, 17);
    btnNextFace->SetHint(QStringLiteral("Change voice"));
    // Both voice buttons are 22 by 17 pixels, so their pictures are drawn at 12 by 12 to fit.
    for (TSpeedButton *b : {btnPreviousFace, btnNextFace})
        b->SetGlyphSize(QSize(12, 12));

    // Two labels with the same dotted text, 3 pixels apart and wrapped to 36 pixels. Their
    // transparent background lets the panel's grey show between the dots.
    const QString dots = QStringLiteral(":::::::::: :::::::::: ::::::::::");
    Label3 = MakeLabel(panSliderFace, "Label3", dots, QColor(0xC0, 0xC0, 0xC0), 14, 340);
    Label4 = MakeLabel(panSliderFace, "Label4", dots, QColor(0xC0, 0xC0, 0xC0), 14, 343);
    for (QLabel *l : {Label3, Label4}) {
        l->setWordWrap(true);
        l->setFixedWidth(36);
        l->setAttribute(Qt::WA_TranslucentBackground);
    }

    // This must run after every control it names has been made; called any earlier, it would reach
    // null pointers.
    DescribeControls();

    // Status bar with its one panel for the program title and the program's messages, as wide
    // as the bar so that a message is shown whole wherever it fits.
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusPanel0 = new TStatusPanel(StatusBar1);
    StatusPanel0->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Stretch 1 makes the single panel as wide as the bar.
    StatusBar1->addWidget(StatusPanel0, 1);

    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setAccessibleDescription(
        QStringLiteral("The program's title, or its last message about the document"));

    // The timer gets a one-second interval here but is neither started nor connected in this
    // method.
    TimerParDelay = new QTimer(this);
    TimerParDelay->setObjectName(QStringLiteral("TimerParDelay"));
    TimerParDelay->setInterval(1000);
}

// What a screen reader says of each control: a plain name, distinct from its neighbours, and a
// plain description. The speed buttons take theirs from their captions and hints; the
// decorative pieces are not reported at all.
void TfrmMain::DescribeControls() {
    // Each call sets both the name and the description, so no described control is left with only
    // one of them.
    const auto describe = [](QWidget *w, const QString &name, const QString &description) {
        w->setAccessibleName(name);
        w->setAccessibleDescription(description);
    };
    describe(PlusMemo1, QStringLiteral("Document"),
             QStringLiteral("The text to read aloud; the word being read is highlighted"));
    describe(pnlVCRControls, QStringLiteral("Reading controls"),
             QStringLiteral("Play, pause, stop and play the selection"));
    describe(panSliderFace, QStringLiteral("Speed, font size and voice"),
             QStringLiteral("Reading speed, font size and the choice of voice"));
    describe(AbVSlider1, QStringLiteral("Speed"), QStringLiteral("Reading speed of the voice"));
    describe(SliderFontSize, QStringLiteral("Font Size"),
             QStringLiteral("Size of the document's font"));
    describe(panFace, QStringLiteral("Face"), QStringLiteral("The picture of the current voice"));
    describe(imgFace, QStringLiteral("Voice picture"),
             QStringLiteral("Please do not click on face"));
    describe(btnPreviousFace, QStringLiteral("Previous voice"),
             QStringLiteral("Change voice: the previous voice of the language"));
    describe(btnNextFace, QStringLiteral("Next voice"),
             QStringLiteral("Change voice: the next voice of the language"));
    describe(panBottom, QStringLiteral("Auto-clipboard"),
             QStringLiteral("How text copied to the clipboard is read"));
    describe(pnlClipbtn, QStringLiteral("Auto-clipboard mode"),
             QStringLiteral("The auto-clipboard mode button"));
    // The top strip, the activity lights, the dotted texture, and the slider captions that
    // repeat the sliders' own names.
    for (QWidget *w :
         std::initializer_list<QWidget *>{Panel2, KITTScanner1, Label1, Label2, Label3, Label4})
        MarkDecorative(w);
}

} // namespace lectavo
