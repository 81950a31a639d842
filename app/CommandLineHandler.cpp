// Commands from a command line: the program's own at start-up, or a later start's handed over.

#include "CommandLine.h"
#include "Errors.h"
#include "Logging.h"
#include "MainFormU.h"
#include "TSpeedButton.h"

namespace lectavo {

void TfrmMain::OneInstance1InstanceStarted(const QStringList &args) {
    qCDebug(lcApp) << "processing" << args.size() << "arguments";
    FAfterReading = aaNone;
    FCmdStateGiven = false;
    bool documentTaken = false;
    TSpeedButton *pending = nullptr;
    for (const QString &arg : args) {
        const TSwitch sw = ParseSwitch(arg);
        switch (sw.Kind) {
        case swState:
            FCmdStateGiven = true;
            FCmdState = StateFromSwitch(sw.Value);
            break;
        case swAction:
            FAfterReading = ActionFromSwitch(sw.Value);
            break;
        case swClip:
            pending = sbtnVCRPastePlay;
            break;
        case swFile:
        case swText:
        case swNone: {
            if (documentTaken)
                break;
            try {
                if (sw.Kind == swText)
                    PlusMemo1->Lines().SetText(sw.Value);
                else
                    PlusMemo1->Lines().LoadFromFile(sw.Kind == swFile ? sw.Value : arg);
                documentTaken = true;
                // A document from the command line is never saved over the file the editor
                // held before: it has no file name until the user gives it one.
                FDocumentFile.clear();
            } catch (const EError &e) {
                qCDebug(lcApp) << "command-line document failed:" << e.message();
                PlusMemo1->Clear();
            }
            PlusMemo1->SetModified(false);
            pending = sbtnVCRPlayBegin;
            break;
        }
        }
    }
    if (pending) {
        pending->SetDown(true);
        btnPlayClick(pending);
    }
}

} // namespace lectavo
