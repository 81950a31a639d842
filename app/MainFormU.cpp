#include "MainFormU.h"

#include "Application.h"
#include "ButtonImages.h"
#include "Errors.h"
#include "LVUXLang.h"
#include "Logging.h"
#include "SettingsFile.h"
#include "TAbVSlider.h"
#include "TExplorerButton.h"
#include "TKITTScanner.h"
#include "TSpeedButton.h"
#include "TTS.h"
#include "pmUSentences.h"
#include "siLang.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

namespace lectavo {

namespace {
const QString kCurrent = QStringLiteral("Current");
const QString kFullScreen = QStringLiteral("FullScreen");
const QString kStartup = QStringLiteral("Startup");
constexpr int kMaxWidth = 640;
constexpr int kMaxHeight = 480;
} // namespace

TfrmMain::TfrmMain(const TStartParams &params, QWidget *parent)
    : QMainWindow(parent), m_params(params) {
    BuildForm();
    TTS1 = m_params.MakeSpeech ? m_params.MakeSpeech() : std::make_unique<TTTS>();
    siLangDispatcher1 = std::make_unique<TsiLangDispatcher>();
    ConnectReading();
    ConnectPrinting();
    ConnectExport();
    connect(btnPreviousFace, &TSpeedButton::OnClick, this, &TfrmMain::btnPreviousFaceClick);
    connect(btnNextFace, &TSpeedButton::OnClick, this, &TfrmMain::btnNextFaceClick);
    connect(AbVSlider1, &TAbVSlider::OnValueChanged, this, &TfrmMain::AbVSlider1ValueChanged);
    connect(USEnglish1, &QAction::triggered, this, &TfrmMain::USEnglish1Click);
    connect(French1, &QAction::triggered, this, &TfrmMain::French1Click);
    connect(Spanish1, &QAction::triggered, this, &TfrmMain::Spanish1Click);
    connect(German1, &QAction::triggered, this, &TfrmMain::German1Click);
    qApp->installEventFilter(this);
}

TfrmMain::~TfrmMain() {
    // The editor outlives this part of the window by a moment and still receives events.
    PlusMemo1->RemoveNotify(this);
    qApp->removeEventFilter(this);
    if (!m_destroyed) {
        try {
            FormDestroy();
        } catch (const EError &e) {
            TApplication::ShowException(e.message());
        }
    }
    // The catalogue is written when the program ends, if a voice was changed.
    QString error;
    if (!SaveAllLanguages(&error))
        TApplication::ShowException(error);
    FreeLanguageList();
}

QSize TfrmMain::ScreenSize() const {
    if (m_params.ScreenSize.isValid())
        return m_params.ScreenSize;
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry().size() : QSize(kMaxWidth, kMaxHeight);
}

// --- Start-up ---------------------------------------------------------------------------------

void TfrmMain::FormCreate() {
    qCDebug(lcApp) << "start-up";
    // 1. Hidden buttons, and Selection and ClipPlay moved into place.
    for (TSpeedButton *b :
         {sbtnVCRFastForward, sbtnVCRFastBackward, sbtnVCRPlayBegin, sbtnVCRPastePlay})
        b->hide();
    sbtnVCRPlaySelection->move(sbtnVCRPlaySelection->x(), 153);
    sbtnVCRPastePlay->move(sbtnVCRPastePlay->x(), 209);
    // 2. Hidden menu items.
    for (QAction *a : {mainPlayfrombeginning, mainFastforward, mainFastbackward, mainPasteandPlay,
                       mnuTKPlayBegin, mnuTKPastePlay, mnuTKFF, mnuTKFB})
        a->setVisible(false);
    // 3. No slider hints.
    AbVSlider1->SetHint(QString());
    SliderFontSize->SetHint(QString());
    // 4. The bottom panel is never shown.
    panBottom->hide();
    // 5. Size limits (outer size; see SetOuterSize).
    setMaximumSize(kMaxWidth, kMaxHeight);
    // 6. No link highlighting.
    PlusMemo1->SetHighlighter(nullptr);
    // 7. Captions and hints of Play and Pause.
    mainPlay->setText(QStringLiteral("&Play"));
    mainPause->setText(QStringLiteral("P&ause"));
    sbtnVCRPlay->SetHint(QStringLiteral("Play"));
    sbtnVCRPause->SetHint(QStringLiteral("Pause"));
    // 8. On a screen taller than 480 pixels: system menu and minimize box only.
    if (ScreenSize().height() > kMaxHeight)
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // 9. Tray items take the captions of their main-menu twins.
    mnuTKPlay->setText(mainPlay->text());
    mnuTKPause->setText(mainPause->text());
    // 10. Folders.
    FProgramDir = m_params.ProgramDir;
    if (!FProgramDir.endsWith(u'/'))
        FProgramDir += u'/';
    FReadingsDir = FProgramDir + QStringLiteral("MyReadings/");
    FHomeTextDir = FReadingsDir;
    // 11.
    FUpdating = true;
    // 12. The display scheme's font is held by value in FDisplayScheme.
    FDisplayScheme = TDisplayScheme();
    // 13. The settings file, read only.
    auto ini = std::make_unique<TMemIniFile>(FProgramDir + QString::fromLatin1(kSettingsFileName));
    // 14.
    FActiveEditor = PlusMemo1;
    // 15. The protected block: whatever happens, FUpdating is cleared and the file released.
    try {
        // 16. The sentence navigators: one that reading walks, one for the caret.
        FSentences = std::make_unique<TpmuSentences>(PlusMemo1->Model());
        FCaretSentences = std::make_unique<TpmuSentences>(PlusMemo1->Model());
        // 17. Listen to the editor's events.
        PlusMemo1->AddNotify(this);
        // 18.
        PlusMemo1->SetModified(false);
        PlusMemo1->SetSelTextColor(Qt::black);
        PlusMemo1->SetSelBackColor(Qt::yellow);
        // 19. Program title.
        TApplication::SetTitle(ini->ReadString(QStringLiteral("Program"),
                                               QStringLiteral("ProgramTitle"),
                                               QString::fromLatin1(kDefaultProgramTitle)));
        setWindowTitle(TApplication::Title());
        // 20.
        FVersion = QString::fromLatin1(kProgramVersion);
        // 21. Language index and its menu item.
        FLanguageIndex = ini->ReadInteger(kCurrent, QStringLiteral("Language"), 0);
        const QList<QAction *> languageItems{USEnglish1, French1, Spanish1, German1};
        if (FLanguageIndex >= 0 && FLanguageIndex < languageItems.size())
            languageItems[FLanguageIndex]->setChecked(true);
        // 22.
        FVoiceIndex = ini->ReadInteger(kCurrent, QStringLiteral("Voice"), 0);
        // 23. Interface language (the program has one; others leave the texts as they are).
        siLangDispatcher1->SetActiveLanguage(FLanguageIndex + 1);
        // 24. The current language and voice, from the catalogue beside the program.
        SetLanguageFolder(FProgramDir + QStringLiteral("Language/"));
        TTS1->SetLexiconFile(LanguageFolder() + QStringLiteral("lvplusLexicon.txt"));
        ChooseStartupLanguage();
        // 25. Paragraph delay.
        TimerParDelay->setInterval(ini->ReadInteger(kCurrent, QStringLiteral("ParDelay"), 300));
        // 26. Dialog folders are set when the document dialogs exist.
        // 27. Minimize and restore handlers come with the tray icon.
        // 28.
        FTrayIcon = ini->ReadBool(QStringLiteral("Display"), QStringLiteral("TrayIcon"), false);
        // 29.
        ReadDisplayScheme(*ini, kFullScreen, FDisplayScheme);
        // 30.
        FStayOnTop = ini->ReadBool(kFullScreen, QStringLiteral("StayOnTop"), false);
        // 31.
        FHomeKind = ini->ReadInteger(kStartup, QStringLiteral("HomeKind"), hkFile);
        FHomeFile = ini->ReadString(kStartup, QStringLiteral("HomeFile"), QString());
        FHomeInternet = ini->ReadString(kStartup, QStringLiteral("HomeInternet"), QString());
        FReadOnStartup = ini->ReadBool(kStartup, QStringLiteral("ReadOnStartup"), false);
        FStartupState = ini->ReadInteger(kStartup, QStringLiteral("State"), stCentered);
        // 32.
        FDocumentFilter = QStringLiteral(
            "Lectavo files (*.lvux, *.lvps, *.txt)|*.lvux;*.lvps;*.txt|All files|*.*");
        // 33.
        FPromptSave = ini->ReadBool(QStringLiteral("Files"), QStringLiteral("PromptSave"), false);
        FFaceCount = ini->ReadInteger(kStartup, QStringLiteral("FaceCount"), 0);
        // 34.
        LoadHomeDocument();
        // 35.
        PlusMemo1->SetModified(false);
        // 36. The saved clipboard mode, chosen as if from its menu; out of range falls back to 0.
        int mode = ini->ReadInteger(kCurrent, QStringLiteral("ClipboardType"), 0);
        const QList<QAction *> modes = PastePlayGroup->actions();
        if (mode < 0 || mode >= modes.size())
            mode = 0;
        MnuClipboardClick(modes[mode]);
        // 37. The program's own arguments, as a hand-off from the command line.
        if (!m_params.Arguments.isEmpty())
            OneInstance1InstanceStarted(m_params.Arguments);
        // 38.
        StatusPanel0->setText(TApplication::Title());
        // 39. Size, then place (40).
        const int height = ini->ReadInteger(kFullScreen, QStringLiteral("Height"), 500);
        const int width = ini->ReadInteger(kFullScreen, QStringLiteral("Width"), 600);
        SetOuterSize(width, height);
        PlaceWindow(*ini);
        // 41. A minimized start asked for by /STATE=: the window is shown minimized later.
        if (FCmdStateGiven && FCmdState == cwMinimized) {
            m_hiddenStart = true;
            PostMessage(WM_START_MINIMIZED);
        }
        // 42.
        FSettingsLoaded = true;
        qCDebug(lcSettings) << "settings loaded";
    } catch (const EError &e) {
        // 43. The rest of start-up is skipped; the error is shown once the window is up.
        m_startupFailed = true;
        FUpdating = false;
        ini.reset();
        qCWarning(lcApp) << "start-up failed:" << e.message();
        const QString text = e.message();
        QTimer::singleShot(0, qApp, [text] { TApplication::ShowException(text); });
        return;
    }
    FUpdating = false;
    ini.reset();
    // 44. The display scheme is applied by the display subsystem.
    // 45. The tray icon comes with the tray subsystem.
    // 46. The settings' minimized start, unless a /STATE= switch was given.
    if (!FCmdStateGiven && FStartupState == stMinimized)
        m_minimizeAtStart = true;
    // 47. Read the document from the beginning, when asked to and started without arguments.
    if (m_params.Arguments.isEmpty() && FReadOnStartup && PlusMemo1->CharCount() > 0) {
        sbtnVCRPlayBegin->SetDown(true);
        btnPlayClick(sbtnVCRPlayBegin);
    }
    qCDebug(lcApp) << "start-up done";
}

void TfrmMain::LoadHomeDocument() {
    const QString path = HomeDocumentPath(FHomeKind, FHomeTextDir, FHomeFile);
    if (path.isEmpty())
        return;
    try {
        PlusMemo1->Lines().LoadFromFile(path);
        qCDebug(lcApp) << "home document loaded:" << path;
    } catch (const EError &) {
        PlusMemo1->Clear();
        if (FHomeKind == hkFile)
            PlusMemo1->Lines().SetText(QStringLiteral("Error loading ") + path);
        qCDebug(lcApp) << "home document failed:" << path;
    }
}

void TfrmMain::PlaceWindow(const TMemIniFile &ini) {
    const QSize screen = ScreenSize();
    const QSize outer = OuterSize();
    const int centredTop = CentredCoordinate(screen.height(), outer.height());
    const int centredLeft = CentredCoordinate(screen.width(), outer.width());
    const bool centred =
        (FCmdStateGiven && FCmdState == cwCentered) || static_cast<unsigned>(FStartupState) >= 2u;
    if (centred) {
        SetOuterPos(centredLeft, centredTop);
    } else {
        const int top = ini.ReadInteger(kFullScreen, QStringLiteral("Top"), centredTop);
        const int left = ini.ReadInteger(kFullScreen, QStringLiteral("Left"), centredLeft);
        SetOuterPos(left, top);
    }
}

// --- Outer geometry ---------------------------------------------------------------------------

QSize TfrmMain::OuterSize() const {
    return size() + m_frameExtra;
}

QRect TfrmMain::OuterBounds() const {
    const QRect f = frameGeometry();
    return QRect(f.topLeft(), OuterSize());
}

void TfrmMain::SetOuterSize(int width, int height) {
    width = std::min(width, kMaxWidth);
    height = std::min(height, kMaxHeight);
    m_requestedOuter = QSize(width, height);
    resize(std::max(width - m_frameExtra.width(), 1), std::max(height - m_frameExtra.height(), 1));
}

void TfrmMain::SetOuterPos(int left, int top) {
    move(left, top);
}

void TfrmMain::showEvent(QShowEvent *e) {
    QMainWindow::showEvent(e);
    // Once the window manager has framed the window, the limits apply to the outer size; the
    // platform window may also have been created a pixel short of the size asked for.
    QTimer::singleShot(0, this, [this] {
        const QSize extra = frameGeometry().size() - geometry().size();
        if (extra.width() >= 0 && extra.height() >= 0)
            m_frameExtra = extra;
        setMaximumSize(kMaxWidth - m_frameExtra.width(), kMaxHeight - m_frameExtra.height());
        if (m_requestedOuter.isValid() && !isMinimized() && !isMaximized())
            SetOuterSize(m_requestedOuter.width(), m_requestedOuter.height());
        qCDebug(lcApp) << "shown: frame" << frameGeometry() << "client" << geometry();
    });
}

// --- Shutdown ---------------------------------------------------------------------------------

bool TfrmMain::FormCloseQuery() {
    // The save question belongs to the document subsystem; until then a close is allowed.
    return true;
}

void TfrmMain::FormClose() {
    PlusMemo1->RemoveNotify(this);
    qCDebug(lcApp) << "form closed";
}

void TfrmMain::closeEvent(QCloseEvent *e) {
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    FormClose();
    m_terminating = true;
    e->accept();
}

void TfrmMain::Exit1Click() {
    close();
}

void TfrmMain::FormDestroy() {
    if (m_destroyed)
        return;
    m_destroyed = true;
    qCDebug(lcApp) << "shutdown";
    // 1. Free the navigators.
    FSentences.reset();
    FCaretSentences.reset();
    TMemIniFile ini(FProgramDir + QString::fromLatin1(kSettingsFileName));
    if (FSettingsLoaded) {
        TExitSettings s;
        s.Language = FLanguageIndex;
        s.Voice = FVoiceIndex;
        s.ParDelay = TimerParDelay->interval();
        s.ClipboardType = ClipboardMode();
        s.Scheme = FDisplayScheme;
        s.StayOnTop = FStayOnTop;
        s.TrayIcon = FTrayIcon;
        s.HomeKind = FHomeKind;
        s.HomeFile = FHomeFile;
        s.HomeInternet = FHomeInternet;
        s.State = FStartupState;
        s.FaceCount = FFaceCount;
        s.ReadOnStartup = FReadOnStartup;
        s.PromptSave = FPromptSave;
        const QRect bounds = OuterBounds();
        s.Height = bounds.height();
        s.Width = bounds.width();
        s.Left = bounds.left();
        s.Top = bounds.top();
        s.LargeButtons = FLargeButtons;
        WriteExitSettings(ini, s);
    }
    // The file is written back in every case, in its normalised form, except when it could not
    // be read: then the write is refused (the settings in it are kept) and the reason shown once.
    ini.UpdateFile();
}

// --- Clipboard mode ---------------------------------------------------------------------------

void TfrmMain::MnuClipboardClick(QAction *item) {
    item->setChecked(true);
    btnClipboard->SetCaption(item->text());
    const int p = PastePlayGroup->actions().indexOf(item);
    btnClipboard->SetPicture(ButtonImages::PastePlayIcon(p));
    btnClipboard->SetNoFocusPicture(ButtonImages::PastePlayIcon(p + 5));
}

TAutoClipboardMode TfrmMain::ClipboardMode() const {
    const QList<QAction *> items = PastePlayGroup->actions();
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            return static_cast<TAutoClipboardMode>(i);
    return acOff;
}

// --- Messages ---------------------------------------------------------------------------------

void TfrmMain::PostMessage(int message, qintptr wParam, QObject *lParam) {
    QCoreApplication::postEvent(this, new TMessageEvent(message, wParam, lParam));
}

void TfrmMain::Notification(QObject *component, int operation) {
    if (operation != TPlusMemoU::kNotifyMessage)
        return;
    // Act on a mouse release only after the editor has finished with it.
    if (component == PlusMemo1 && PlusMemo1->LastMessage() == QEvent::MouseButtonRelease)
        PostMessage(WM_MEMO_SELMOVE, 0, PlusMemo1);
}

bool TfrmMain::event(QEvent *e) {
    const int type = e->type();
    if (type == WM_MEMO_SELMOVE || type == WM_CLIPBOARD_PLAY || type == WM_SPEAK_NEXT ||
        type == WM_START_MINIMIZED) {
        auto *msg = static_cast<TMessageEvent *>(e);
        qCDebug(lcApp) << "message" << type;
        switch (type) {
        case WM_MEMO_SELMOVE:
            WMMemoSelMove(msg);
            break;
        case WM_CLIPBOARD_PLAY:
            WMClipboardPlay(msg);
            break;
        case WM_SPEAK_NEXT:
            WMSpeakNext(msg);
            break;
        default:
            WMStartMinimized(msg);
            break;
        }
        return true;
    }
    return QMainWindow::event(e);
}

void TfrmMain::WMMemoSelMove(TMessageEvent *msg) {
    if (msg->LParam == PlusMemo1)
        PlusMemo1SelMove();
}

void TfrmMain::WMStartMinimized(TMessageEvent *) {
    showMinimized();
}

void TfrmMain::ShowAtStart() {
    if (m_hiddenStart)
        return;
    if (m_minimizeAtStart)
        showMinimized();
    else
        show();
}

// Refreshes the buttons that depend on the caret.
void TfrmMain::PlusMemo1SelMove() {
    if (FCaretSentences) {
        FCaretSentences->SetPosition(PlusMemo1->SelStart());
        sbtnVCRFastForward->setEnabled(FCaretSentences->Next());
        FCaretSentences->SetPosition(PlusMemo1->SelStart());
        sbtnVCRFastBackward->setEnabled(FCaretSentences->Previous());
    }
    if (!FReading)
        sbtnVCRPlaySelection->setEnabled(std::abs(PlusMemo1->SelLength()) > 2);
}

// --- Shortcuts --------------------------------------------------------------------------------

// A key that is a menu item's shortcut belongs to the menus, even while the item is disabled:
// the focused control's popup menu is asked first (its opening handler runs before the enabled
// test), then the main menu (the top menu's opening handler runs first). The key is used up
// either way.
bool TfrmMain::eventFilter(QObject *watched, QEvent *e) {
    if (watched == imgFace && e->type() == QEvent::MouseButtonPress) {
        imgFaceClick();
        return true;
    }
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w->window() == this && !QApplication::activePopupWidget() &&
            DispatchShortcut(static_cast<QKeyEvent *>(e)))
            return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

bool TfrmMain::DispatchShortcut(QKeyEvent *e) {
    const int key = e->key();
    if (key == Qt::Key_unknown || key == Qt::Key_Control || key == Qt::Key_Shift ||
        key == Qt::Key_Alt || key == Qt::Key_Meta)
        return false;
    const QKeySequence seq(QKeyCombination(
        e->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier), Qt::Key(key)));
    if (PlusMemo1->hasFocus() && PlusMemo1->PopupMenu()) {
        bool owned = false;
        for (QAction *a : PlusMemo1->PopupMenu()->actions())
            owned |= a->shortcut() == seq;
        if (owned) {
            Edit1Click();
            TriggerShortcutIn(PlusMemo1->PopupMenu(), seq);
            return true;
        }
    }
    for (QAction *top : menuBar()->actions()) {
        QMenu *menu = top->menu();
        if (!menu)
            continue;
        bool owned = false;
        std::function<void(QMenu *)> scan = [&](QMenu *m) {
            for (QAction *a : m->actions()) {
                if (a->menu())
                    scan(a->menu());
                else if (!a->shortcut().isEmpty() && a->shortcut() == seq)
                    owned = true;
            }
        };
        scan(menu);
        if (owned) {
            RunTopMenuHandler(menu);
            TriggerShortcutIn(menu, seq);
            return true;
        }
    }
    return false;
}

bool TfrmMain::TriggerShortcutIn(QMenu *menu, const QKeySequence &key) {
    for (QAction *a : menu->actions()) {
        if (a->menu()) {
            if (TriggerShortcutIn(a->menu(), key))
                return true;
        } else if (a->shortcut() == key) {
            if (a->isEnabled())
                a->trigger();
            return true;
        }
    }
    return false;
}

void TfrmMain::RunTopMenuHandler(QMenu *top) {
    if (top == Edit1)
        Edit1Click();
    else if (top == Controls1)
        Controls1Click();
    // File1Click arrives with the document files.
}

} // namespace lectavo
