#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Hours of use in minutes: the real window and the real espeak-ng engine read a 16000-character
# document again and again for AUDIO_SECONDS of audio into a silent clock running SPEED times
# faster than real time, with pauses, skips, speed and voice changes, and every few minutes of
# audio a paste-and-play and a hand-off from a second start of the program. Prints the memory
# (resident and heap) at the start, after ten minutes of audio (the warm-up), every minute of
# audio and at the end, and fails when a reading stops moving or a hand-off fails.
#
#   scripts/bench.sh stress/soak.sh [AUDIO_SECONDS] [SPEED]     (defaults: 3600, 20)
#
# Needs soak_driver and lectavo built (cmake --build build --target soak_driver lectavo).
set -u
AUDIO=${1:-3600}
SPEED=${2:-20}
BUILD=$(cd "${LECTAVO_BUILD_DIR:-$(dirname "$0")/../../build}" && pwd)
for f in soak_driver lectavo lectavo-window; do
    [ -x "$BUILD/$f" ] || { echo "build $f first"; exit 64; }
done
WORK=$(mktemp -d /tmp/lectavo-soak.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/runtime" && chmod 700 "$WORK/runtime"
# Own user folders, so the hand-off reaches this window and no other copy of the program.
# The bound on the wall time is generous: the clock alone would take AUDIO / SPEED seconds.
env HOME="$WORK" XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" \
    XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=offscreen \
    LECTAVO_AUDIO="null:$SPEED" \
    timeout --signal=KILL $((AUDIO / SPEED * 5 + 600)) \
    "$BUILD/soak_driver" "$AUDIO" "$BUILD/lectavo" 2>&1 | grep -v 'This plugin does not support'
exit "${PIPESTATUS[0]}"
