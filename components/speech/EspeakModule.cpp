// SPDX-License-Identifier: GPL-3.0-or-later
// The module lectavo-espeak: espeak-ng inside the program, loaded only when no speech program
// runs (components/speech/ProcessSpeechEngine.h).

#include "components/speech/EspeakModule.h"
#include "components/speech/EspeakEngine.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT lectavo::SpeechEngine *lectavo_make_espeak_engine() {
    static_assert(
        std::is_same_v<decltype(&lectavo_make_espeak_engine), lectavo::TMakeEspeakEngine>);
    return new lectavo::TEspeakEngine;
}
