// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "components/speech/SpeechEngine.h"

#include <memory>

namespace lectavo {

// Every engine Lectavo speaks with, behind one (TRoutingSpeechEngine): espeak-ng, the default
// (names without a prefix), and flite ("flite:NAME"). This is what the speech program runs, and
// what a program runs in its own process when there is no speech program.
std::unique_ptr<SpeechEngine> MakeSpeechEngines();

} // namespace lectavo
