// SPDX-License-Identifier: GPL-3.0-or-later
// The module lectavo-espeak: the speech engines (espeak-ng and flite) inside the program, loaded
// only when no speech program runs (components/speech/ProcessSpeechEngine.h).

#include "components/speech/EspeakModule.h"
#include "components/speech/SpeechEngines.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT lectavo::SpeechEngine *lectavo_make_espeak_engine() {
    static_assert(
        std::is_same_v<decltype(&lectavo_make_espeak_engine), lectavo::TMakeEspeakEngine>);
    return lectavo::MakeSpeechEngines().release();
}
