// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainFormU.h"

#include "app/Application.h"
#include "app/SettingsFile.h"
#include "components/base/ProgramInfo.h"
#include "components/core/Errors.h"
#include "components/core/Logging.h"
#include "components/core/TextCodec.h"
#include "components/core/siLang.h"
#include "components/dialogs/PBOpenPreviewDialog.h"
#include "components/dialogs/SaveDialog.h"
#include "components/speech/TTS.h"
#include "components/widgets/ButtonImages.h"
#include "components/widgets/TAbVSlider.h"
#include "components/widgets/TExplorerButton.h"
#include "components/widgets/THTMLHint.h"
#include "components/widgets/TKITTScanner.h"
#include "components/widgets/TSpeedButton.h"
#include "display/DisplayRules.h"
#include "reading/LVUXLang.h"
#include "reading/pmUSentences.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>
#include <functional>

namespace lectavo {

namespace {
constexpr int kMaxWidth = kNormalWindowMaxWidth;
constexpr int kMaxHeight = kNormalWindowMaxHeight;
} // namespace

TfrmMain::TfrmMain(const TStartParams &params, QWidget *parent)
    : QMainWindow(parent), m_params(params) {
    BuildForm();
    TTS1 = m_params.MakeSpeech ? m_params.MakeSpeech() : std::make_unique<TTTS>();
    siLangDispatcher1 = std::make_unique<TsiLangDispatcher>();
    ConnectReading();
    ConnectPrinting();
    ConnectDocuments();
    ConnectParts();
    ConnectHelp();
    ConnectDisplay();
    ConnectOptions();
    ConnectExport();
    ConnectRecovery();
    connect(btnPreviousFace, &TSpeedButton::OnClick, this, &TfrmMain::btnPreviousFaceClick);
    connect(btnNextFace, &TSpeedButton::OnClick, this, &TfrmMain::btnNextFaceClick);
    connect(AbVSlider1, &TAbVSlider::OnValueChanged, this, &TfrmMain::AbVSlider1ValueChanged);
    connect(AbVSlider1, &TAbVSlider::OnKeyReleased, this, &TfrmMain::AbVSlider1KeyReleased);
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

namespace {
// Calls a function once, from the event loop, after the first expose of a window has been
// handled, that is after its first frame was drawn.
class TAfterFirstExpose : public QObject {
public:
    TAfterFirstExpose(QWidget *window, std::function<void()> then)
        : QObject(window), m_window(window), m_then(std::move(then)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (e->type() == QEvent::Expose && watched == m_window->windowHandle() &&
            m_window->windowHandle()->isExposed()) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, m_window, m_then);
            deleteLater();
        }
        return false;
    }

private:
    QWidget *m_window;
    std::function<void()> m_then;
};
} // namespace

// --- Start-up ---------------------------------------------------------------------------------

void TfrmMain::FormCreate() {
    qCDebug(lcApp) << "start-up";
    // Whenever the window is first drawn, what its first frame did not need follows.
    new TAfterFirstExpose(this, [this] { AfterFirstFrame(); });
    // Hidden buttons, and Selection and ClipPlay moved into place.
    for (TSpeedButton *b :
         {sbtnVCRFastForward, sbtnVCRFastBackward, sbtnVCRPlayBegin, sbtnVCRPastePlay})
        b->hide();
    sbtnVCRPlaySelection->move(sbtnVCRPlaySelection->x(), 153);
    sbtnVCRPastePlay->move(sbtnVCRPastePlay->x(), 209);
    // Hidden menu items.
    for (QAction *a : {mainPlayfrombeginning, mainFastforward, mainFastbackward, mainPasteandPlay,
                       mnuTKPlayBegin, mnuTKPastePlay, mnuTKFF, mnuTKFB})
        a->setVisible(false);
    // No slider hints.
    AbVSlider1->SetHint(QString());
    SliderFontSize->SetHint(QString());
    // The bottom panel is never shown.
    panBottom->hide();
    // Size limits (outer size; see SetOuterSize).
    ApplyWindowSizeLimit();
    // No link highlighting.
    PlusMemo1->SetHighlighter(nullptr);
    // Captions and hints of Play and Pause.
    mainPlay->setText(QStringLiteral("&Play"));
    mainPause->setText(PauseItemCaption());
    sbtnVCRPlay->SetHint(QStringLiteral("Play"));
    sbtnVCRPause->SetHint(QStringLiteral("Pause"));
    // On a screen taller than 480 pixels: system menu and minimize box only.
    if (ScreenSize().height() > kMaxHeight)
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Tray items take the captions of their main-menu twins.
    mnuTKPlay->setText(mainPlay->text());
    mnuTKPause->setText(mainPause->text());
    // Folders.
    FProgramDir = m_params.ProgramDir;
    if (!FProgramDir.endsWith(u'/'))
        FProgramDir += u'/';
    const TInstallPaths paths =
        m_params.Paths.Portable ? PortablePaths(FProgramDir) : m_params.Paths;
    FReadingsDir = paths.ReadingsDir;
    FHomeTextDir = paths.HomeTextDir;
    FSettingsFile = paths.SettingsFile;
    m_recoveryWriter->SetPath(paths.RecoveryFile);
    FPlacesStore = paths.PlacesFile;
    // An installed program keeps the user's files in folders that may not exist yet.
    if (QString error; !PrepareUserFolders(paths, &error))
        qCWarning(lcApp) << error;
    // Settings are being applied: the font-size slider ignores its changes until the end.
    FUpdating = true;
    // The display scheme's font is held by value in FDisplayScheme.
    FDisplayScheme = TDisplayScheme();
    // The settings file, read only.
    auto ini = std::make_unique<TMemIniFile>(FSettingsFile);
    // The editor the font-size slider acts on.
    FActiveEditor = PlusMemo1;
    // The protected block: whatever happens, FUpdating is cleared and the file released.
    try {
        // The sentence navigators: one that reading walks, one for the caret.
        FSentences = std::make_unique<TpmuSentences>(PlusMemo1->Model());
        FCaretSentences = std::make_unique<TpmuSentences>(PlusMemo1->Model());
        // Listen to the editor's events.
        PlusMemo1->AddNotify(this);
        // An unmodified editor that shows its selection in black on yellow.
        PlusMemo1->SetModified(false);
        PlusMemo1->SetSelTextColor(Qt::black);
        PlusMemo1->SetSelBackColor(Qt::yellow);
        // Program title.
        TApplication::SetTitle(ini->ReadString(QStringLiteral("Program"),
                                               QStringLiteral("ProgramTitle"),
                                               QString::fromLatin1(kDefaultProgramTitle)));
        setWindowTitle(TApplication::Title());
        // The version the About box shows.
        FVersion = QString::fromLatin1(kProgramVersion);
        // Every stored setting, each key with its default.
        const TExitSettings stored = ReadSettings(*ini);
        // The stored language and voice indexes.
        FLanguageIndex = stored.Language;
        FVoiceIndex = stored.Voice;
        // The current language and voice, from the catalogue beside the program. Choosing them
        // first brings an index the catalogue lacks back to 0, then ticks the language's menu
        // item and sets the interface language, once each, from the index that is used.
        SetLanguageFolder(paths.LanguageDir);
        SetUserLanguageFolder(paths.UserLanguageDir);
        TTS1->SetLexiconFile(LanguageFolder() + QStringLiteral("lvplusLexicon.txt"));
        ChooseStartupLanguage();
        // Paragraph delay.
        FParDelayStored = stored.ParDelay;
        TimerParDelay->setInterval(ParDelayInUse(FParDelayStored));
        // The open and save dialogs start in the readings folder.
        FDialogStartDir = FReadingsDir;
        // The minimize and restore handlers, with the tray icon they use.
        InstallAppHandlers();
        // Minimizing to the notification area.
        FTrayIcon = stored.TrayIcon;
        // Display colours and font.
        FDisplayScheme = stored.Scheme;
        // Stay on top (carried through the settings file).
        FStayOnTop = stored.StayOnTop;
        // A window allowed to grow past the normal limit.
        SetAllowLargeWindow(stored.AllowLargeWindow);
        // What the editor holds at start-up, and how the window starts.
        FHomeKind = stored.HomeKind;
        FHomeFile = stored.HomeFile;
        FHomeInternet = stored.HomeInternet;
        FReadOnStartup = stored.ReadOnStartup;
        FStartupState = stored.State;
        // File types of the open, insert and save-as dialogs.
        FDocumentFilter = QStringLiteral(
            "Lectavo files (*.lvux, *.lvps, *.txt)|*.lvux;*.lvps;*.txt|All files|*.*");
        // The save question at close, and the face click count.
        FPromptSave = stored.PromptSave;
        FFaceCount = stored.FaceCount;
        // The home document.
        LoadHomeDocument();
        // The home document, just loaded, counts as unmodified.
        PlusMemo1->SetModified(false);
        // Unsaved text of the last run comes back in its place.
        RestoreRecoveryCopy();
        // The saved clipboard mode, chosen as if from its menu; out of range falls back to 0.
        int mode = stored.ClipboardType;
        const QList<QAction *> modes = PastePlayGroup->actions();
        if (mode < 0 || mode >= modes.size())
            mode = 0;
        MnuClipboardClick(modes[mode]);
        // The status bar shows the program title, unless the command line below has something
        // to say there (a document that could not be opened, or was cut).
        StatusPanel0->ShowMessage(TApplication::Title());
        // The program's own arguments, as a hand-off from the command line. A request that
        // fails (a reading that cannot start, a file that cannot be read) is reported once the
        // window is up, and the rest of start-up goes on without it.
        if (!m_params.Arguments.isEmpty()) {
            try {
                m_startingUp = true;
                const auto done = qScopeGuard([this] { m_startingUp = false; });
                OneInstance1InstanceStarted(m_params.Arguments);
            } catch (const EError &e) {
                qCWarning(lcApp) << "command line failed:" << e.message();
                const QString text = e.message();
                QTimer::singleShot(0, qApp, [text] { TApplication::ShowException(text); });
            }
        }
        // News of unsaved text restored or kept, over the title.
        ShowRecoveryNote();
        // Size, then place.
        SetOuterSize(stored.Width, stored.Height);
        PlaceWindow(*ini);
        // A minimized start asked for by /STATE=: the window is shown minimized later.
        if (FCmdStateGiven && FCmdState == cwMinimized) {
            m_hiddenStart = true;
            PostMessage(WM_START_MINIMIZED);
        }
        // Every setting is read: they are written back at exit.
        FSettingsLoaded = true;
        qCDebug(lcSettings) << "settings loaded";
    } catch (const EError &e) {
        // The rest of start-up is skipped; the error is shown once the window is up.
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
    // The display scheme.
    ApplyDisplayScheme();
    // The tray icon, when minimizing goes to the tray.
    ShowTrayIconAtStart();
    // The settings' minimized start, unless a /STATE= switch was given.
    if (!FCmdStateGiven && FStartupState == stMinimized)
        m_minimizeAtStart = true;
    // Read the document from the beginning, when asked to and started without arguments.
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
    QString text;
    if (ReadTextFile(path, text)) {
        LoadDocumentText(text);
        qCDebug(lcApp) << "home document loaded:" << path;
    } else {
        LoadDocumentText(FHomeKind == hkFile ? QStringLiteral("Error loading ") + path : QString());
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
        // A place the file does not hold centres the window on that axis.
        const TSettingEntry &topKey = SettingEntry("FullScreen", "Top");
        const TSettingEntry &leftKey = SettingEntry("FullScreen", "Left");
        const int top =
            ini.ReadInteger(QLatin1String(topKey.Section), QLatin1String(topKey.Key), centredTop);
        const int left = ini.ReadInteger(QLatin1String(leftKey.Section), QLatin1String(leftKey.Key),
                                         centredLeft);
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
    const QSize allowed = AllowedOuterSize(QSize(width, height), FAllowLargeWindow);
    width = allowed.width();
    height = allowed.height();
    // A size asked for while the window is hidden is applied again once it is shown and framed
    // (see showEvent); a visible window takes it at once, and later shows keep the user's size.
    m_requestedOuter = isVisible() ? QSize() : QSize(width, height);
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
        ApplyWindowSizeLimit();
        // The size asked for before the first show is applied once; after that the size is the
        // user's, and showing the window again (a restore, a hand-off) leaves it alone.
        if (m_requestedOuter.isValid() && !isMinimized() && !isMaximized()) {
            const QSize requested = m_requestedOuter;
            m_requestedOuter = QSize();
            resize(std::max(requested.width() - m_frameExtra.width(), 1),
                   std::max(requested.height() - m_frameExtra.height(), 1));
        }
        qCDebug(lcApp) << "shown: frame" << frameGeometry() << "client" << geometry();
    });
}

// --- Shutdown ---------------------------------------------------------------------------------

void TfrmMain::FormClose() {
    PlusMemo1->RemoveNotify(this);
    qCDebug(lcApp) << "form closed";
}

void TfrmMain::closeEvent(QCloseEvent *e) {
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    // A document file still being read is given up: nothing it read is used.
    CancelDocumentRead();
    RememberReadingPlace();
    FormClose();
    m_terminating = true;
    // Every close leaves the recovery copy as the document is now: its unsaved text, or no copy
    // at all. Text a request from outside replaced was kept until this close.
    m_keptText.reset();
    SaveRecoveryCopyNow();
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
    // The recovery copy as the document is at the end (also when the window is taken apart
    // without a close), before anything that may show a box.
    m_keptText.reset();
    SaveRecoveryCopyNow();
    WaitForRecoveryCopy();
    // The sentence navigators go first: they hold cursors into the editor.
    FSentences.reset();
    FCaretSentences.reset();
    TMemIniFile ini(FSettingsFile);
    if (FSettingsLoaded) {
        TExitSettings s;
        s.Language = FLanguageIndex;
        s.Voice = FVoiceIndex;
        s.ParDelay = ParDelayToStore(FParDelayStored, TimerParDelay->interval());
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
        s.AllowLargeWindow = FAllowLargeWindow;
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
    // Act on a left button's release only after the editor has finished with it.
    if (component == PlusMemo1 && PlusMemo1->LastMessage() == QEvent::MouseButtonRelease &&
        PlusMemo1->LastMouseButton() == Qt::LeftButton)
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

void TfrmMain::ShowAtStart() {
    // A window that starts hidden or minimized has no first frame to wait for (a minimized
    // window may never be exposed).
    if (m_hiddenStart || m_minimizeAtStart)
        QTimer::singleShot(0, this, &TfrmMain::AfterFirstFrame);
    if (m_hiddenStart)
        return;
    if (m_minimizeAtStart)
        showMinimized();
    else
        show();
}

void TfrmMain::AfterFirstFrame() {
    if (m_afterFirstFrameDone)
        return;
    m_afterFirstFrameDone = true;
    EnsureProgramIcon();
    sbtnVCRStop->SetHint(THTMLHint::Stop());
    sbtnVCRFastForward->SetHint(THTMLHint::FastForward());
    sbtnVCRFastBackward->SetHint(THTMLHint::FastBackward());
}

// Refreshes the buttons that depend on the caret.
void TfrmMain::PlusMemo1SelMove() {
    if (FCaretSentences) {
        FCaretSentences->SetPosition(PlusMemo1->SelStart());
        sbtnVCRFastForward->setEnabled(FCaretSentences->Next());
        FCaretSentences->SetPosition(PlusMemo1->SelStart());
        sbtnVCRFastBackward->setEnabled(FCaretSentences->Previous());
    }
    if (!FReading && !DocumentReadUnderWay())
        sbtnVCRPlaySelection->setEnabled(std::abs(PlusMemo1->SelLength()) > 2);
}

// --- Shortcuts --------------------------------------------------------------------------------

// A key that is a menu item's shortcut belongs to the menus, even while the item is disabled:
// the focused control's popup menu is asked first (its opening handler runs before the enabled
// test), then the main menu (the top menu's opening handler runs first). The key is used up
// either way.
bool TfrmMain::eventFilter(QObject *watched, QEvent *e) {
    // The face speaks on a completed left click: the left button pressed and released on it.
    if (watched == imgFace &&
        (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
         e->type() == QEvent::MouseButtonDblClick)) {
        const auto *me = static_cast<QMouseEvent *>(e);
        if (e->type() == QEvent::MouseButtonPress) {
            m_facePressed = me->button() == Qt::LeftButton;
        } else if (e->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton) {
            const bool click = m_facePressed && imgFace->rect().contains(me->position().toPoint());
            m_facePressed = false;
            if (click)
                imgFaceClick();
        }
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
    const Qt::KeyboardModifiers modifiers =
        e->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    // Esc gives up a document file being read; then it stops a reading, as the Stop button's
    // hint says; with neither it goes on as before.
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier && DocumentReadUnderWay() &&
        !QApplication::activeModalWidget()) {
        CancelDocumentRead();
        return true;
    }
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier && sbtnVCRStop->isEnabled() &&
        !QApplication::activeModalWidget()) {
        btnResetClick();
        return true;
    }
    const QKeySequence seq(QKeyCombination(modifiers, Qt::Key(key)));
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
    if (top == File1)
        File1Click();
    else if (top == Edit1)
        Edit1Click();
    else if (top == Controls1)
        Controls1Click();
}

} // namespace lectavo
