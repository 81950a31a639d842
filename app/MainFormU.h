#pragma once

#include "AppTypes.h"
#include "MemIniFile.h"
#include "PlusMemoU.h"

#include <QEvent>
#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;

namespace lectavo {

class TAbVSlider;
class TExplorerButton;
class TKITTScanner;
class TLVUXLanguage;
class TLVUXVoice;
class TPlusMemoUPrinter;
class TpmuSentences;
class TSpeedButton;
class TTTS;
class TsiLangDispatcher;

// The main window's private messages, posted to it as Qt events of these types.
enum TPrivateMessage : int {
    WM_MEMO_SELMOVE = 1025,
    WM_CLIPBOARD_PLAY = 1027,
    WM_SPEAK_NEXT = 1028,
    WM_START_MINIMIZED = 1029,
};

// A posted private message with its two parameters.
class TMessageEvent : public QEvent {
public:
    TMessageEvent(int message, qintptr wParam, QObject *lParam)
        : QEvent(static_cast<QEvent::Type>(message)), WParam(wParam), LParam(lParam) {}
    qintptr WParam;
    QObject *LParam;
};

// Where the main window finds its files and how it is started; tests point it elsewhere.
struct TStartParams {
    QString ProgramDir;    // folder of the program file, with a trailing separator
    QStringList Arguments; // command-line arguments, without the program name
    QSize ScreenSize;      // whole screen, taskbar included; empty means the primary screen
    // Makes the speech component; empty means the real one (espeak-ng, LECTAVO_AUDIO output).
    std::function<std::unique_ptr<TTTS>()> MakeSpeech;
};

// The one main window. Its subsystems' handlers live beside their subsystem: the start-up,
// shutdown and message plumbing here in app/, editing commands in documents/, and so on; see
// docs/ARCHITECTURE.md.
class TfrmMain : public QMainWindow, public INotifyTarget {
    Q_OBJECT
public:
    explicit TfrmMain(const TStartParams &params, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // --- Controls (the form's components) -----------------------------------------------------
    QWidget *Panel2 = nullptr;
    QWidget *pnlVCRControls = nullptr;
    QWidget *panSliderFace = nullptr;
    QWidget *panBottom = nullptr;
    QWidget *pnlClipbtn = nullptr;
    TPlusMemoU *PlusMemo1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel0 = nullptr;
    TSpeedButton *sbtnVCRPlay = nullptr;
    TSpeedButton *sbtnVCRPause = nullptr;
    TSpeedButton *sbtnVCRStop = nullptr;
    TSpeedButton *sbtnVCRPlaySelection = nullptr;
    TSpeedButton *sbtnVCRFastForward = nullptr;
    TSpeedButton *sbtnVCRFastBackward = nullptr;
    TSpeedButton *sbtnVCRPastePlay = nullptr;
    TSpeedButton *sbtnVCRPlayBegin = nullptr;
    TAbVSlider *AbVSlider1 = nullptr;
    TAbVSlider *SliderFontSize = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QFrame *panFace = nullptr;
    QLabel *imgFace = nullptr;
    TKITTScanner *KITTScanner1 = nullptr;
    TSpeedButton *btnPreviousFace = nullptr;
    TSpeedButton *btnNextFace = nullptr;
    TExplorerButton *btnClipboard = nullptr;
    QTimer *TimerParDelay = nullptr;
    std::unique_ptr<TTTS> TTS1;
    std::unique_ptr<TsiLangDispatcher> siLangDispatcher1;

    // --- Menus ----------------------------------------------------------------------------------
    QMenu *File1 = nullptr, *Edit1 = nullptr, *Controls1 = nullptr, *Tools1 = nullptr,
          *Language1 = nullptr, *Help1 = nullptr, *mnuHelpSamples = nullptr;
    QAction *New1, *Open1, *Close1, *Save1, *AutoSave1, *SaveAs1, *InsertFile1, *Print1,
        *Printselection1, *Exit1;
    QAction *Undo1, *Redo1, *Cut1, *Copy1, *Paste1, *Clear1, *SelectAll1, *ClearAll1, *Find1,
        *RepeatFind1, *Replace1;
    QAction *mainPlay, *mainPause, *mainStop, *mainPasteandPlay, *mainPlayfrombeginning,
        *mainPlaySelection, *mainFastforward, *mainFastbackward;
    QAction *Options1;
    QAction *USEnglish1, *French1, *Spanish1, *German1;
    QAction *Content1, *mnuHelpPrintableManual, *mnuHelpWebSite, *About1;
    QList<QAction *> SampleItems;
    QMenu *PopupMenu1 = nullptr;
    QAction *mnuPopupUndo, *mnuPopupRedo, *mnuPopupCut, *mnuPopupCopy, *mnuPopupPaste,
        *mnuPopupClear, *mnuPopupSelectAll, *mnuPopupClearAll, *mnuPopupFind, *mnuPopupRepeatFind,
        *mnuPopupReplace;
    QMenu *mnuPastePlayOptions = nullptr;
    QActionGroup *PastePlayGroup = nullptr;
    QAction *DoNotPlayClipboard1, *PasteandPlayfrombeginning1, *PasteandPlayfromEnd1,
        *ClearthenPasteandPlay1, *PasteatendofdocumentPlaylater1;
    QMenu *mnuTaskBarPopup = nullptr;
    QAction *mnuTKPlay, *mnuTKPause, *mnuTKStop, *mnuTKPastePlay, *mnuTKPlayBegin,
        *mnuTKPlaySelection, *mnuTKFF, *mnuTKFB;

    // --- Fields -----------------------------------------------------------------------------
    bool FLargeButtons = false;
    QString FProgramDir;
    QString FReadingsDir;
    QString FHomeTextDir;
    bool FUpdating = false;
    QString FVersion;
    int FStartupState = stLastPosition;
    int FHomeKind = hkBlank;
    QString FHomeFile;
    QString FHomeInternet;
    TCmdWindowState FCmdState = cwMinimized;
    bool FCmdStateGiven = false;
    bool FReadOnStartup = false;
    bool FStayOnTop = false;
    TDisplayScheme FDisplayScheme;
    bool FTrayIcon = false;
    QString FDocumentFilter;
    bool FPromptSave = false;
    bool FSettingsLoaded = false;
    int FFaceCount = 0;
    int FVoiceIndex = 0;
    int FLanguageIndex = 0;
    TLVUXLanguage *FLanguage = nullptr;
    TLVUXVoice *FVoice = nullptr;
    QString FDocumentFile;
    bool FReading = false;
    bool FAsideSpeaking = false;
    bool FSelectionOnly = false;
    int FRangeEnd = 0;
    int FSpokenStart = 0;
    bool FAdvanceOnDone = false;
    bool FKeepSelection = false;
    TAfterReadingAction FAfterReading = aaNone;
    bool FOwnCopy = false;
    TPlusMemoU *FActiveEditor = nullptr;
    bool FMinimized = false;
    std::unique_ptr<TpmuSentences> FSentences;
    std::unique_ptr<TpmuSentences> FCaretSentences;

    // --- Operations -------------------------------------------------------------------------
    void FormCreate();
    void FormDestroy();
    void FormClose();
    bool FormCloseQuery();
    void Notification(QObject *component, int operation) override;
    void PostMessage(int message, qintptr wParam = 0, QObject *lParam = nullptr);
    // Outer (frame included) size and position of the window.
    QSize OuterSize() const;
    QRect OuterBounds() const;
    void SetOuterSize(int width, int height);
    void SetOuterPos(int left, int top);
    // True once a start-up step has failed; the steps after it were skipped.
    bool StartupFailed() const { return m_startupFailed; }

    // Menu and control handlers of this window's own subsystem.
    void Exit1Click();
    void MnuClipboardClick(QAction *item);
    TAutoClipboardMode ClipboardMode() const;

    // Editing commands (documents/EditCommands.cpp).
    void Edit1Click();
    void Undo1Click();
    void Redo1Click();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void Clear1Click();
    void Selectall1Click();
    void ClearAll1Click();

    // Reading aloud (reading/controller/ReadingController.cpp).
    void StartReading(int from, int to);
    void btnPlayClick(TSpeedButton *sender);
    void btnPauseResumeClick();
    void btnResetClick();
    void FinishReading();
    void TTSold1TextDataDoneEvent();
    void TTSold1WordPositionEvent(quint32 dwByteOffset);
    void TimerParDelayTimer();
    void PlusMemo1MouseDown();
    void CentreSpokenWord();
    void SmoothScrollTo(int target);
    void mnuTKPlayClick();
    void mnuTKPauseClick();
    void PasteandPlay1Click();
    void Playfrombeginning1Click();
    void mainPlaySelectionClick();
    void Controls1Click();
    // Hands a text to the engine and counts it until its end report.
    void SpeakText(const QString &text);
    int TextsInEngine() const { return m_textsInEngine; }

    // Skipping and speed change (reading/controller/Skipping.cpp).
    void btnFastForwardClick();
    void btnFastBackwardClick();
    void AbVSlider1ValueChanged();

    // Voices and faces (reading/controller/VoiceSelection.cpp).
    void ChooseStartupLanguage();
    void ChangeVoice();
    void btnPreviousFaceClick();
    void btnNextFaceClick();
    void imgFaceClick();
    QAction *LanguageMenuItem(int index) const;
    void USEnglish1Click();
    void French1Click();
    void Spanish1Click();
    void German1Click();
    static QString FaceMessage(int faceCount, const QString &voiceName);

    // Command line and hand-off (app/CommandLineHandler.cpp).
    void OneInstance1InstanceStarted(const QStringList &args);
    // Shows the window as start-up decided: normally, minimized, or not yet (a minimized start
    // asked for on the command line shows it when WM_START_MINIMIZED arrives).
    void ShowAtStart();

    // --- Printing (documents/Printing.cpp) ------------------------------------------------------
    TPlusMemoUPrinter *PlusMemoUPrinter1 = nullptr;
    // Prints the whole text, or the selection when sender is Printselection1, through the
    // printer's preview.
    void Print1Click(QObject *sender);
    void Printselection1Click();
    void ConnectPrinting();

    // --- Saving as audio (documents/ExportAudio.cpp) --------------------------------------------
    // File > "Save as audio...", placed after "Save As...".
    QAction *SaveAsAudio1 = nullptr;
    // Adds the menu item; called once from the constructor.
    void ConnectExport();
    // Asks for the file and the subtitles, then saves on a worker thread with a progress dialog.
    void SaveAsAudio1Click();

    // Handlers of the private messages.
    void WMMemoSelMove(TMessageEvent *msg);
    void WMClipboardPlay(TMessageEvent *msg);
    void WMSpeakNext(TMessageEvent *msg);
    void WMStartMinimized(TMessageEvent *msg);
    void PlusMemo1SelMove();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void BuildForm();
    void BuildMenus();
    void BuildControls();
    void LoadHomeDocument();
    void PlaceWindow(const TMemIniFile &ini);
    bool DispatchShortcut(QKeyEvent *e);
    bool TriggerShortcutIn(QMenu *menu, const QKeySequence &key);
    void RunTopMenuHandler(QMenu *top);
    QSize ScreenSize() const;
    void ConnectReading();
    void Skip(bool forward);
    // Handles window events until done() holds, at most timeoutMs; false when the bound was hit.
    bool PumpUntil(const std::function<bool()> &done, int timeoutMs, const char *what);
    // After the engine was reset: when it holds no text of ours and none is on its way, no end
    // report will come, so one is delivered from here.
    void ReportDoneIfEngineIdle();

    TStartParams m_params;
    QSize m_frameExtra{0, 0};
    QSize m_requestedOuter;
    bool m_destroyed = false;
    bool m_startupFailed = false;
    int m_textsInEngine = 0;
    bool m_speakNextPending = false;
    bool m_terminating = false;
    bool m_hiddenStart = false;
    bool m_minimizeAtStart = false;
    bool m_settingSpeedRange = false;
};

} // namespace lectavo
