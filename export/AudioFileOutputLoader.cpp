// SPDX-License-Identifier: GPL-3.0-or-later
// MakeAudioFileOutput for the window program: the writer is in the module lectavo-audiofile,
// loaded the first time a reading is saved as audio. Without the module the user is told so, and
// the program carries on.
#include "components/base/LoadedModule.h"
#include "export/AudioFileOutput.h"

namespace lectavo {

std::unique_ptr<TAudioFileOutput> MakeAudioFileOutput(QString *error) {
    QString why;
    const auto make = reinterpret_cast<TMakeAudioFileOutputFunction>(ResolveModuleFunction(
        QString::fromLatin1(kAudioFileModule), kMakeAudioFileOutputFunction, &why));
    if (!make) {
        if (error)
            *error = QStringLiteral("Cannot save audio: the audio file writer could not be "
                                    "loaded. %1")
                         .arg(why);
        return nullptr;
    }
    return std::unique_ptr<TAudioFileOutput>(make());
}

} // namespace lectavo
