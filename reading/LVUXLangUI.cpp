// SPDX-License-Identifier: GPL-3.0-or-later
#include "reading/LVUXLangUI.h"

#include "components/dialogs/PBOpenPreviewDialog.h"
#include "reading/LVUXLang.h"

namespace lectavo {

bool ChooseScreenImage(TLVUXVoice &voice, QWidget *parent) {
    // The chooser is called by the voice with the start folder and filter; a fresh dialog is built
    // for each call, and a cancelled dialog yields an empty path.
    return voice.ChooseScreenImage([parent](const QString &startFolder, const QString &filter) {
        TPBOpenPreviewDialog dialog(parent);
        dialog.SetTitle(QStringLiteral("Choose a face picture"));
        dialog.setNameFilters({filter});
        dialog.SetInitialDir(startFolder);
        dialog.SetWordWrap(true);
        dialog.SetScaling(true);
        // Execute() returning false becomes the empty string that the voice takes as a cancelled
        // choice.
        return dialog.Execute() ? dialog.FileName() : QString();
    });
}

} // namespace lectavo
