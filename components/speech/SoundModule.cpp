// SPDX-License-Identifier: GPL-3.0-or-later
// The module lectavo-sound: the sound device output and Qt Multimedia, loaded at the first Play.

#include "components/speech/SoundModule.h"
#include "components/speech/AudioOutput.h"

#include <QtGlobal>
#include <type_traits>

extern "C" Q_DECL_EXPORT lectavo::AudioOutput *lectavo_make_sound_output() {
    static_assert(std::is_same_v<decltype(&lectavo_make_sound_output), lectavo::TMakeSoundOutput>);
    return lectavo::MakeDeviceAudioOutput().release();
}
