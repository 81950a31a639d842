// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace lectavo {

class AudioOutput;

// The module that holds the sound device output (components/speech/SoundModule.cpp), and the
// function it exports: it makes a new, closed device output, which the caller owns.
inline constexpr char kSoundModule[] = "lectavo-sound";
inline constexpr char kMakeSoundOutput[] = "lectavo_make_sound_output";
using TMakeSoundOutput = AudioOutput *(*)();

} // namespace lectavo
