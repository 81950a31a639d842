#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. Tests that need a real X display run under
# Xvfb and tests that need sound under a PulseAudio null sink, both started here, so the suite
# runs on a machine without a screen or a sound card.
#   scripts/test.sh          the default build
#   scripts/test.sh asan     also the AddressSanitizer/UndefinedBehaviorSanitizer build
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Every C++ file formatted as .clang-format says (scripts/check-format.sh --fix formats them).
bash scripts/check-format.sh

run_ctest() {
    local preset=$1
    local runner=(ctest --preset "$preset" --timeout 300)
    if [ -x scripts/with-pulse.sh ] || [ -f scripts/with-pulse.sh ]; then
        runner=(bash scripts/with-pulse.sh "${runner[@]}")
    fi
    xvfb-run -a -s "-screen 0 1024x768x24" "${runner[@]}"
}

run_ctest default
if [ "${1:-}" = "asan" ]; then
    cmake --preset asan
    cmake --build --preset asan
    run_ctest asan
fi
