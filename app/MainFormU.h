// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/MadeOnFirstUse.h"
#include "app/RecoveryFile.h"
#include "app/StatusPanel.h"
#include "components/base/AppTypes.h"
#include "components/base/InstallPaths.h"
#include "components/core/MemIniFile.h"
#include "components/editor/PlusMemoU.h"
#include "display/DisplayScheme.h"
#include "documents/DocumentParts.h"
#include "documents/DocumentReadJob.h"
#include "host/WindowHost.h"

#include <QEvent>
#include <QIcon>
#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QSessionManager;
class QStatusBar;
class QSystemTrayIcon;
class QTimer;

namespace lectavo {

class TAbVSlider;
class TExplorerButton;
class TFindDialog;
class TKITTScanner;
class TfrmOptions;
class THandOffQueue;
class TPBOpenPreviewDialog;
class TReplaceDialog;
class TSaveDialog;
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
    QString ProgramDir; // folder of the program file, with a trailing separator
    // Where the user's files are kept; a portable installation (the default) keeps them beside
    // ProgramDir and ignores the other folders.
    TInstallPaths Paths;
    QStringList Arguments; // command-line arguments, without the program name
    QSize ScreenSize;      // whole screen, taskbar included; empty means the primary screen
    // Makes the speech component; empty means the real one (espeak-ng, LECTAVO_AUDIO output).
    std::function<std::unique_ptr<TTTS>()> MakeSpeech;
};

// The one main window. Each subsystem's part of it lives in that subsystem's window/ folder
// (documents/window/, reading/window/, ...; see docs/ARCHITECTURE.md), and this class lists
// them in the same groups.
//
// What is public: the form's controls, menus and `F` fields, which its subsystems' handlers share
// and the tests drive, the handlers themselves, and the host interface that dialogs outside the
// window use (TWindowHost). What is private: each subsystem's wiring (`Connect*`), its helpers
// and its `m_` state.
class TfrmMain : public QMainWindow, public INotifyTarget, public TWindowHost {
    Q_OBJECT
public:
    explicit TfrmMain(const TStartParams &params, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // ===== Start-up, shutdown and messages (app/MainFormU.cpp, app/MainFormBuild.cpp) =========
    QWidget *Panel2 = nullptr;
    QWidget *pnlVCRControls = nullptr;
    QWidget *panSliderFace = nullptr;
    QWidget *panBottom = nullptr;
    QWidget *pnlClipbtn = nullptr;
    TPlusMemoU *PlusMemo1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    // The status bar's message (see TStatusPanel); a new document clears it.
    TStatusPanel *StatusPanel0 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QMenu *File1 = nullptr, *Edit1 = nullptr, *Controls1 = nullptr, *Tools1 = nullptr,
          *Language1 = nullptr, *Help1 = nullptr;
    QAction *Exit1 = nullptr;

    QString FProgramDir;
    QString FReadingsDir;
    QString FHomeTextDir;
    QString FSettingsFile;
    QString FVersion;
    bool FUpdating = false;
    bool FSettingsLoaded = false;
    int FStartupState = stLastPosition;
    int FHomeKind = hkBlank;
    QString FHomeFile;
    QString FHomeInternet;
    bool FReadOnStartup = false;
    TCmdWindowState FCmdState = cwMinimized;
    bool FCmdStateGiven = false;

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
    // Shows the window as start-up decided: normally, minimized, or not yet (a minimized start
    // asked for on the command line shows it when WM_START_MINIMIZED arrives).
    void ShowAtStart();
    // What the window's first frame does not need, done once just after it is drawn (or at
    // once for a start without a shown window): the program icon, which decodes six pictures,
    // and the hints measured in the tooltip font.
    void AfterFirstFrame();
    // Gives the window and the tray icon the program icon, unless they have it.
    void EnsureProgramIcon();
    void Exit1Click();
    // Handlers of the private messages.
    void WMMemoSelMove(TMessageEvent *msg);
    void WMSpeakNext(TMessageEvent *msg);
    void WMStartMinimized(TMessageEvent *msg);
    void PlusMemo1SelMove();

    // ===== The command line and later starts (app/CommandLineHandler.cpp, app/HandOff.cpp) ====
    void OneInstance1InstanceStarted(const QStringList &args);
    // A later start's arguments, handed over: the window comes to the front and the list is
    // obeyed, in the order the lists came. While a modal dialog is open the list waits until
    // it is closed, so nothing changes the text under a dialog.
    void HandOffReceived(const QStringList &args);
    // Hand-offs waiting for an open dialog to close.
    qsizetype HandOffsWaiting() const;

    // ===== Documents, editing and search (documents/window/) ==================================
    QAction *New1 = nullptr, *Open1 = nullptr, *Close1 = nullptr, *Save1 = nullptr,
            *AutoSave1 = nullptr, *SaveAs1 = nullptr, *InsertFile1 = nullptr;
    QAction *Undo1 = nullptr, *Redo1 = nullptr, *Cut1 = nullptr, *Copy1 = nullptr,
            *Paste1 = nullptr, *Clear1 = nullptr, *SelectAll1 = nullptr, *ClearAll1 = nullptr,
            *Find1 = nullptr, *RepeatFind1 = nullptr, *Replace1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *mnuPopupUndo = nullptr, *mnuPopupRedo = nullptr, *mnuPopupCut = nullptr,
            *mnuPopupCopy = nullptr, *mnuPopupPaste = nullptr, *mnuPopupClear = nullptr,
            *mnuPopupSelectAll = nullptr, *mnuPopupClearAll = nullptr, *mnuPopupFind = nullptr,
            *mnuPopupRepeatFind = nullptr, *mnuPopupReplace = nullptr;
    // The file and find dialogs are made on their first use (see TMadeOnFirstUse); FDialogStartDir
    // is the folder the file dialogs start in, set at start-up.
    TMadeOnFirstUse<TPBOpenPreviewDialog> PBOpenPreviewDialog1;
    TMadeOnFirstUse<TSaveDialog> SaveDialog1;
    TMadeOnFirstUse<TFindDialog> FindDialog1;
    TMadeOnFirstUse<TReplaceDialog> ReplaceDialog1;

    QString FDocumentFile;
    QString FDocumentFilter;
    QString FDialogStartDir;
    bool FPromptSave = false;
    bool FOwnCopy = false;
    TPlusMemoU *FActiveEditor = nullptr;

    // Editing commands (documents/window/EditCommands.cpp).
    void Edit1Click();
    void Undo1Click();
    void Redo1Click();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void Clear1Click();
    void Selectall1Click();
    void ClearAll1Click();
    // The File menu (documents/window/DocumentFiles.cpp).
    void File1Click();
    void New1Click();
    void Open1Click();
    void InsertFile1Click();
    void Close1Click();
    void Save1Click();
    void SaveAs1Click();
    void AutoSave1Click();
    void PlusMemo1Change();
    void PBOpenPreviewDialog1Preview(const QString &extension);
    void SetDocumentCaption(const QString &documentName);
    // The editor holds a new document (New, Open, Close, a sample, a document from outside): the
    // status bar's message about the one before gives way to the program title.
    void ShowNewDocumentStatus();
    // The close question asked when the desktop session ends; true when the session may end.
    bool SessionCommitData(bool allowsInteraction);
    // A long document in parts (documents/window/LongDocuments.cpp). The editor shows one part;
    // FParts keeps the others with their edits. FPlaceFile is the file the document was opened
    // from (also when a long one is not bound to it), for remembering where the listener
    // stopped.
    QAction *NextPart1 = nullptr, *PreviousPart1 = nullptr;
    QMenu *mnuChapters = nullptr;
    TDocumentParts FParts;
    QString FPlaceFile;
    QString FPlacesStore;
    void ConnectParts();
    // Puts a whole text in the window, cut into parts when the editor cannot hold it, and shows
    // the first part; the document counts as saved. Unsaved text must have been dealt with.
    // `parts`, when given, are the text already cut (CutIntoParts, off the window's thread).
    void LoadDocumentText(const QString &text, const QList<TChapterStart> &chapters = {},
                          QList<TDocumentPart> parts = {});
    // A document file as the window takes it: its text, chapters and title, and whether the
    // program can write it back (plain text only).
    struct TOpenedDocument {
        QString Text;
        QList<TChapterStart> Chapters;
        QString Title;
        QString Author;
        QByteArray Cover; // the cover picture's bytes, empty without one
        bool Writable = true;
        QList<TDocumentPart> Parts; // the text cut into parts, as the reader's thread cut it
    };
    // How a document file is read: off the window's thread while the window goes on (a large
    // file; the File commands that change the document and Play wait, Esc or the status bar's
    // Cancel gives the reading up), or here and at once (as bench_open_window compares).
    enum class TReadWhere { rwWorker, rwHere };
    // Reads a file of any format the program reads. False with *error set when it cannot be
    // read; *needsPassword is set for an encrypted PDF whose password is missing or wrong;
    // *cancelled when the user gave the reading up or the window closed (no error then).
    bool ReadDocumentText(const QString &name, TOpenedDocument &doc, QString *error,
                          const QString &password = QString(), bool *needsPassword = nullptr,
                          bool *cancelled = nullptr, TReadWhere where = TReadWhere::rwWorker);
    // The same for a command of the user's: asks for a PDF's password, shows what went wrong.
    // *cancelled (if given) is set when the reading was given up.
    bool ReadDocumentAsked(const QString &name, TOpenedDocument &doc, bool *cancelled = nullptr);
    // A document file is being read off the window's thread.
    bool DocumentReadUnderWay() const { return m_documentRead != nullptr; }
    // Gives up the document reading under way, if any: nothing it read is used.
    void CancelDocumentRead();
    // The status bar's Cancel button, shown while a document is being read.
    QPushButton *btnCancelRead = nullptr;
    // The function that reads document files (ReadDocumentFile unless a test gives another);
    // one given here reads every file off the window's thread, whatever its size.
    void SetDocumentReader(TDocumentReadJob::TReader reader);
    // Edits of the text so far (counted by PlusMemo1Change): a command that read a document
    // sees whether the text changed while it waited.
    quint64 TextChanges() const { return m_textChanges; }
    // Empties the editor (an edit, as the editor's Clear is) and forgets the parts.
    void ClearDocument();
    // Shows another part (stopping a reading first), keeping the edits of the one on screen.
    void ShowPart(int part, int caret = 0);
    void ShowPartText(int part, int caret);
    // The whole document, every part, as Save writes it.
    QString DocumentText() const;
    // True when the document has edits not yet saved, in any part.
    bool HasUnsavedText() const;
    // After the whole document was written: nothing unsaved in any part.
    void SetDocumentSaved();
    void UpdatePartCommands();
    // At the end of a part, a reading of the whole text goes on in the next part; false when
    // there is none.
    bool ContinueInNextPart();
    // Remembers where the listener is in the document opened from FPlaceFile.
    void RememberReadingPlace();
    // Opening a file the listener has been in before returns to that place.
    void ReturnToReadingPlace();
    // Find and replace (documents/window/SearchCommands.cpp).
    void Find1Click(QAction *sender);
    void FindDialog1Find(TFindDialog *sender);
    void RepeatFind1Click();
    void ReplaceDialog1Replace();
    void PlusMemo1Context(int context, int start, int stop);

    // ===== Printing (documents/window/Printing.cpp) ==========================================
    QAction *Print1 = nullptr, *Printselection1 = nullptr;
    // Made on the first print: setting up a printer asks the print system for its printers.
    TMadeOnFirstUse<TPlusMemoUPrinter> PlusMemoUPrinter1;
    // Prints the whole text, or the selection when sender is Printselection1, through the
    // printer's preview.
    void Print1Click(QObject *sender);
    void Printselection1Click();

    // ===== Reading aloud (reading/window/ReadingController.cpp, Skipping.cpp) ================
    TSpeedButton *sbtnVCRPlay = nullptr;
    TSpeedButton *sbtnVCRPause = nullptr;
    TSpeedButton *sbtnVCRStop = nullptr;
    TSpeedButton *sbtnVCRPlaySelection = nullptr;
    TSpeedButton *sbtnVCRFastForward = nullptr;
    TSpeedButton *sbtnVCRFastBackward = nullptr;
    TSpeedButton *sbtnVCRPastePlay = nullptr;
    TSpeedButton *sbtnVCRPlayBegin = nullptr;
    TAbVSlider *AbVSlider1 = nullptr;
    TKITTScanner *KITTScanner1 = nullptr;
    QTimer *TimerParDelay = nullptr;
    std::unique_ptr<TTTS> TTS1;
    QAction *mainPlay = nullptr, *mainPause = nullptr, *mainStop = nullptr,
            *mainPasteandPlay = nullptr, *mainPlayfrombeginning = nullptr,
            *mainPlaySelection = nullptr, *mainFastforward = nullptr, *mainFastbackward = nullptr;

    bool FReading = false;
    bool FAsideSpeaking = false;
    bool FSelectionOnly = false;
    int FRangeEnd = 0;
    int FSpokenStart = 0;
    bool FAdvanceOnDone = false;
    bool FKeepSelection = false;
    TAfterReadingAction FAfterReading = aaNone;
    // Current/ParDelay as read at start-up; TimerParDelay holds the pause in use.
    int FParDelayStored = 300;
    std::unique_ptr<TpmuSentences> FSentences;
    std::unique_ptr<TpmuSentences> FCaretSentences;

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
    // The caption of the Controls menu's Pause item: "&Resume" while the reading is paused.
    QString PauseItemCaption() const;
    // Hands a text to the engine and counts it until its end report.
    void SpeakText(const QString &text);
    int TextsInEngine() const { return m_textsInEngine; }
    // Skipping and speed change (reading/window/Skipping.cpp).
    void btnFastForwardClick();
    void btnFastBackwardClick();
    void AbVSlider1ValueChanged();
    void AbVSlider1KeyReleased();

    // ===== Voices, faces and languages (reading/window/VoiceSelection.cpp) ====================
    QFrame *panFace = nullptr;
    QLabel *imgFace = nullptr;
    TSpeedButton *btnPreviousFace = nullptr;
    TSpeedButton *btnNextFace = nullptr;
    std::unique_ptr<TsiLangDispatcher> siLangDispatcher1;
    QAction *USEnglish1 = nullptr, *French1 = nullptr, *Spanish1 = nullptr, *German1 = nullptr;

    int FFaceCount = 0;
    int FVoiceIndex = 0;
    int FLanguageIndex = 0;
    TLVUXLanguage *FLanguage = nullptr;
    TLVUXVoice *FVoice = nullptr;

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

    // ===== Paste and play (clipboard/window/ClipboardPlay.cpp) ===============================
    TExplorerButton *btnClipboard = nullptr;
    QMenu *mnuPastePlayOptions = nullptr;
    QActionGroup *PastePlayGroup = nullptr;
    QAction *DoNotPlayClipboard1 = nullptr, *PasteandPlayfrombeginning1 = nullptr,
            *PasteandPlayfromEnd1 = nullptr, *ClearthenPasteandPlay1 = nullptr,
            *PasteatendofdocumentPlaylater1 = nullptr;
    void MnuClipboardClick(QAction *item);
    TAutoClipboardMode ClipboardMode() const;
    void WMClipboardPlay(TMessageEvent *msg);

    // ===== Saving as audio (export/window/ExportAudio.cpp) ===================================
    // File > "Save as audio...", placed after "Save As...".
    QAction *SaveAsAudio1 = nullptr;
    // Asks for the file and the subtitles, then saves on a worker thread with a progress dialog.
    void SaveAsAudio1Click();
    // The size the user left the "Save as audio" dialog at, kept for the run (invalid: not yet
    // shown).
    QSize FExportDialogSize;
    // The document as it was put in the window, for saving it as an audiobook: its text as
    // given and its chapters (LoadDocumentText), its title, author and cover (RememberBook,
    // for a document file). Save as audio moves the chapters to the text as edited since.
    struct TBookInfo {
        QString Text;
        QList<TChapterStart> Chapters;
        QString Title;
        QString Author;
        QByteArray Cover;
    };
    TBookInfo FBook;
    void RememberBook(const TOpenedDocument &doc) {
        FBook.Title = doc.Title;
        FBook.Author = doc.Author;
        FBook.Cover = doc.Cover;
    }

    // ===== Help, samples and About (help/window/HelpCommands.cpp) ============================
    QMenu *mnuHelpSamples = nullptr;
    QAction *Content1 = nullptr, *mnuHelpPrintableManual = nullptr, *mnuHelpWebSite = nullptr,
            *About1 = nullptr;
    QList<QAction *> SampleItems;
    void Content1Click();
    void mnuHelpPrintableManualClick();
    // Loads the sample document of the sender's tag (its data) and reads it from the beginning.
    void mnuSamplesClick(QObject *sender);
    void mnuHelpWebSiteClick();
    void About1Click();

    // ===== The window's look and the tray (display/window/Display.cpp, app/Tray.cpp) ==========
    TAbVSlider *SliderFontSize = nullptr;
    QSystemTrayIcon *antTaskbarIcon1 = nullptr;
    QMenu *mnuTaskBarPopup = nullptr;
    QAction *mnuTKPlay = nullptr, *mnuTKPause = nullptr, *mnuTKStop = nullptr,
            *mnuTKPastePlay = nullptr, *mnuTKPlayBegin = nullptr, *mnuTKPlaySelection = nullptr,
            *mnuTKFF = nullptr, *mnuTKFB = nullptr;
    // The tray menu's first and last items: they bring the window back and end the program, for
    // trays that open the menu on a left click, where the icon's click never arrives.
    QAction *mnuTKShow = nullptr, *mnuTKExit = nullptr;

    bool FLargeButtons = false;
    bool FStayOnTop = false;
    bool FTrayIcon = false;
    bool FMinimized = false;
    // Window/AllowLarge: the window may grow past 640 x 480 and be maximised.
    bool FAllowLargeWindow = false;
    TDisplayScheme FDisplayScheme;

    // The program's icon (window and tray), in every size it is drawn at.
    static QIcon ProgramIcon();
    // Gives the editor the scheme's background and (only when it differs) its font, and sets
    // the font-size slider to the editor's font size without that change feeding back.
    void ApplyDisplayScheme();
    void SliderFontSizeValueChanged();
    void SetLargeButtons(bool large);
    void SizeControlButton(TSpeedButton *button);
    // The window's stay-on-top style, asked of the window manager.
    void SetStayOnTopStyle(bool onTop);
    bool StayOnTopStyle() const;
    // Sets FAllowLargeWindow and applies the window's size limit (ApplyWindowSizeLimit).
    void SetAllowLargeWindow(bool allow);
    // The window's largest size: 640 x 480 outer size, or none when a large window is allowed
    // (then the maximise box is offered too).
    void ApplyWindowSizeLimit();
    // Start-up: installs the minimize and restore handlers, and shows the tray icon when
    // minimizing goes to the tray.
    void InstallAppHandlers();
    void ShowTrayIconAtStart();
    // Run after the window was minimized and after it was restored, however that happened.
    void AppMinimize();
    void AppRestore();
    void antTaskbarIcon1Click();
    void mnuTaskBarPopupPopup();
    // Minimizes the window (to the tray when FTrayIcon is set and a tray is there, else to the
    // taskbar), and brings it back shown, raised and active.
    void MinimizeApplication();
    void RestoreApplication();
    // Minimized and hidden in the tray (no taskbar button).
    bool HiddenInTray() const { return m_hiddenInTray; }
    // Called when the window is asked to close while hidden: ends the program once the close
    // went through, which Qt does not do for a window that is not shown.
    void QuitIfClosedWhileHidden();
    // Hides the window once the event that showed or minimized it is finished with, if it is
    // still meant to sit in the tray.
    void HideInTrayLater();

    // ===== The options dialog (options/window/OptionsCommands.cpp) ===========================
    QAction *Options1 = nullptr;
    // Made on the first Options1Click and kept for the run; the window owns it.
    TfrmOptions *frmOptions = nullptr;
    void Options1Click();
    // The dialog, made now if it does not exist yet.
    TfrmOptions *OptionsDialog();

    // ===== The recovery copy of unsaved text (app/Recovery.cpp) ==============================
    // While the document has unsaved changes, a copy of it is kept in the user's data folder:
    // written about two seconds after the last change (away from the user-interface thread),
    // at every close and at a termination signal; removed when nothing unsaved is left. The next
    // start brings it back.
    QString RecoveryFilePath() const {
        return m_recoveryWriter ? m_recoveryWriter->Path() : QString();
    }
    // What the copy holds now: the unsaved text (when the document is modified and not empty)
    // and the text a request from outside replaced in this session.
    TRecoveryContent RecoveryContent() const;
    // Writes the copy now; false (the reason in the status bar) when that fails.
    bool SaveRecoveryCopyNow();
    // Waits for the copy being written in the background (tests).
    void WaitForRecoveryCopy();
    // Start-up: brings back the unsaved text of the last run into the editor, modified, with
    // its file name; the status bar says so once start-up is done.
    void RestoreRecoveryCopy();
    // Before a request from outside replaces the editor's unsaved text: with PromptSave the close
    // question is asked (false when the user cancels: the request is refused).
    bool ConfirmOutsideReplacement();
    // Just before the replacement: the unsaved text is kept in the recovery copy, written at
    // once, and the replacement that follows is an edit of its own that Undo takes back.
    void KeepTextForOutsideRequest();
    // Shows the note about kept or restored text left for the status bar, if any.
    void ShowRecoveryNote();

    // ===== What dialogs outside the window may ask of it (app/WindowHost.cpp) =================
    bool ReadingUnderWay() const override;
    bool StopReadingAndWait() override;
    void SpeakAside(const QString &text, const TAsideVoice &voice) override;
    bool SpeakingAside() const override { return FAsideSpeaking; }
    void StopAside() override;
    void UseCurrentVoiceAgain() override;
    TTTS &Speech() override { return *TTS1; }
    TLVUXLanguage *Language() const override { return FLanguage; }
    TLVUXVoice *CurrentVoice() const override { return FVoice; }
    void SelectVoice(int row) override;
    void CurrentVoiceFaceChanged() override;
    void SetExcludedCharacters(const QString &text) override;
    int ParagraphPause() const override;
    void SetParagraphPause(int ms) override;
    TDisplayOptions DisplayOptions() const override;
    void ApplyDisplay(const TDisplayOptions &options) override;
    TStartupOptions StartupOptions() const override;
    void SetStartupOptions(const TStartupOptions &options) override;
    QString ProgramDir() const override { return FProgramDir; }
    QString HomeTextDir() const override { return FHomeTextDir; }
    QString ProgramTitle() const override;
    void ShowError(const QString &text) override;

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    // ----- Start-up, shutdown and messages -----
    void BuildForm();
    void BuildMenus();
    void BuildControls();
    void DescribeControls();
    void LoadHomeDocument();
    void PlaceWindow(const TMemIniFile &ini);
    bool DispatchShortcut(QKeyEvent *e);
    bool TriggerShortcutIn(QMenu *menu, const QKeySequence &key);
    void RunTopMenuHandler(QMenu *top);
    QSize ScreenSize() const;
    void CommitDataRequest(QSessionManager &manager);
    TStartParams m_params;
    QSize m_frameExtra{0, 0};
    QSize m_requestedOuter;
    bool m_destroyed = false;
    bool m_startupFailed = false;
    bool m_terminating = false;
    bool m_hiddenStart = false;
    bool m_afterFirstFrameDone = false;
    bool m_minimizeAtStart = false;
    // Start-up processes the program's own arguments: unsaved text they replace is kept without
    // asking.
    bool m_startingUp = false;

    // ----- Later starts -----
    THandOffQueue *m_handOffs = nullptr;

    // ----- Documents -----
    void ConnectDocuments();
    // The one open dialog serves Open and Insert File: it is titled and named for the command.
    void ShowOpenDialogAs(const QString &title, const QString &name, const QString &description);
    // Writes the text to a file; shows the error and returns false when that fails.
    bool WriteDocument(const QString &fileName);
    // The close question was answered "No" for the session's end and the text has not changed
    // since, so the close that follows does not ask again.
    bool m_discardAnswered = false;
    // An undo runs: its change is not cut, so that Undo can bring back an end the limit cut.
    bool m_undoing = false;
    // The reading of a document file under way off the window's thread, and the window's state
    // while it runs (documents/window/DocumentFiles.cpp).
    TDocumentReadJob *m_documentRead = nullptr;
    TDocumentReadJob::TReader m_documentReader;
    bool m_readerGiven = false;
    quint64 m_textChanges = 0;
    QList<std::pair<QObject *, bool>> m_enabledBeforeRead;
    QString m_statusBeforeRead;
    // The open dialog's preview of a document, read off the window's thread.
    std::unique_ptr<TDocumentReadJob> m_previewRead;
    // The reader of document files: the one a test gave, or ReadDocumentFile.
    TDocumentReadJob::TReader DocumentReader() const;
    void BeginDocumentRead(const QString &name);
    void EndDocumentRead();

    // ----- Printing, saving as audio, help, options -----
    void ConnectPrinting();
    void ConnectExport();
    void ConnectHelp();
    void ConnectOptions();

    // ----- Reading aloud -----
    void ConnectReading();
    void Skip(bool forward);
    // Handles window events until done() holds, at most timeoutMs, sleeping while nothing
    // happens; false when the bound was hit (logged with `what`).
    bool PumpUntil(const std::function<bool()> &done, int timeoutMs, const char *what);
    // Throws EError("no voice is available: ...") when start-up found no voice.
    void RequireVoice() const;
    // Opens the engine with the current voice's pitch and speed; an engine that does not open
    // raises an error that gives its reason.
    void ActivateSpeech();
    void ReleasePlayButtons();
    void SpeakSentence();
    void ReadCurrentSentence();
    // Silences and releases the engine after a wait gave up; the end reports still to come for
    // what it held are ignored.
    void SilenceEngine();
    // Before a request from outside acts: ends the face's message or the reading (as Stop
    // does, waiting for its end) and gives the user's caret and selection back.
    void StopForOutsideRequest();
    // After the engine was reset: when it holds no text of ours and none is on its way, no end
    // report will come, so one is delivered from here.
    void ReportDoneIfEngineIdle();
    // One of the play buttons is down: a reading was started and has not finished.
    bool PlayButtonDown() const;
    int m_textsInEngine = 0;
    bool m_speakNextPending = false;
    int m_staleReports = 0; // end reports still to come for texts given up on
    int m_userSelStart = 0; // the user's selection when the reading started
    int m_userSelLength = 0;
    bool m_settingSpeedRange = false;
    // A speed key is held: the sentence starts again at its release.
    bool m_speedRestartPending = false;

    // ----- Voices and faces -----
    bool m_facePressed = false; // the left button went down on the face
    // Shows the current voice's picture and name on the face.
    void ShowCurrentFace();

    // ----- The window's look and the tray -----
    void ConnectDisplay();
    void LogNoTrayOnce(const char *why);
    void CheckTrayStillThere();
    void SetHiddenInTray(bool hidden);
    bool m_hiddenInTray = false;
    bool m_noTrayLogged = false;
    bool m_quitOnLastWindowClosed = true;
    QTimer *m_trayCheck = nullptr;
    QObject *m_minimizeWatch = nullptr;

    // ----- The recovery copy -----
    void ConnectRecovery();
    std::unique_ptr<TRecoveryWriter> m_recoveryWriter;
    QTimer *m_recoveryTimer = nullptr;
    std::optional<TRecoveredText> m_keptText; // replaced by a request from outside this session
    QString m_recoveryNote;                   // for the status bar, once the request is done
    // Start-up has read the copy of the last run: from then on this run's state replaces it.
    // Before that (a start-up that failed early) the copy is only ever added to, never removed.
    bool m_recoveryTakenOver = false;
};

} // namespace lectavo
