// SPDX-License-Identifier: GPL-3.0-or-later
// MakeAudioFileOutput for the programs that link the writer: the export program and the tests.
#include "export/AudioFileOutput.h"
#include "export/AudioFileWriter.h"

namespace lectavo {

std::unique_ptr<TAudioFileOutput> MakeAudioFileOutput(QString *) {
    return std::make_unique<TAudioFileWriter>();
}

} // namespace lectavo
