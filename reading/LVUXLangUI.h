// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace lectavo {

class TLVUXVoice;

// Shows the open-picture dialog (with a preview pane, filtered to the picture formats this
// program reads), starting in LastPictureFolder() or else the Language folder, and makes the
// chosen file the voice's face picture (see TLVUXVoice::ChooseScreenImage). True when a picture
// was chosen. Throws EError when the picture cannot be read or copied.
bool ChooseScreenImage(TLVUXVoice &voice, QWidget *parent = nullptr);

} // namespace lectavo
