// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace lectavo {

class SpeechEngine;

// The module that holds espeak-ng for a program that runs it in its own process
// (components/speech/EspeakModule.cpp), and the function it exports: it makes the speech engines
// (MakeSpeechEngines: espeak-ng and flite), which the caller owns.
inline constexpr char kEspeakModule[] = "lectavo-espeak";
inline constexpr char kMakeEspeakEngine[] = "lectavo_make_espeak_engine";
using TMakeEspeakEngine = SpeechEngine *(*)();

} // namespace lectavo
