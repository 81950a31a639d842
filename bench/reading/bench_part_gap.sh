#!/usr/bin/env bash
# The silence where a reading goes on into the next part of a long document, against ordinary
# paragraph pauses, from a recording of the null sink (bench_part_gap.cpp says how it measures):
#
#     scripts/bench.sh reading/bench_part_gap.sh [runs]
#
# Runs bench_part_gap of the build folder (LECTAVO_BUILD_DIR, default build/) on a virtual X
# display under scripts/with-pulse.sh. Exit status 1 when a run misses the goal.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${LECTAVO_BUILD_DIR:-$root/build}" && pwd)
bench="$build/bench_part_gap"
[ -x "$bench" ] || { echo "no $bench: build the target bench_part_gap" >&2; exit 2; }
cd "$build" || exit 2
exec xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb LECTAVO_AUDIO=default \
    bash "$root/scripts/with-pulse.sh" "$bench" "${1:-7}"
