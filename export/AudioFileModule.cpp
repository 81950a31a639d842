// SPDX-License-Identifier: GPL-3.0-or-later
// The module lectavo-audiofile: the audio file writer behind one C function.
#include "export/AudioFileOutput.h"
#include "export/AudioFileWriter.h"

extern "C" Q_DECL_EXPORT lectavo::TAudioFileOutput *LectavoMakeAudioFileOutput() {
    return new lectavo::TAudioFileWriter;
}
