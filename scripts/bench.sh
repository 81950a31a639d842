#!/usr/bin/env bash
# Runs one benchmark, always told its build folder the same way:
#
#     scripts/bench.sh [--build DIR] NAME [ARGUMENTS...]
#     scripts/bench.sh                     lists the benchmarks
#
# NAME is a script below bench/ (e.g. startup/bench_startup.sh, speech/bench_load.sh,
# stress/soak.sh, scripts/clip_handoff.py) or a benchmark program of the build folder (e.g.
# bench_speech, bench_documents). The build folder is DIR, else $LECTAVO_BUILD_DIR, else build/;
# it must be configured with LECTAVO_BUILD_BENCH=ON (cmake --preset bench). Every script reads
# it from LECTAVO_BUILD_DIR, which this sets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LECTAVO_BUILD_DIR:-$root/build}
if [ "${1:-}" = "--build" ]; then
    build=${2:?--build needs a folder}
    shift 2
fi
[ -d "$build" ] || { echo "bench: no build folder $build (cmake --preset bench)" >&2; exit 2; }
export LECTAVO_BUILD_DIR
LECTAVO_BUILD_DIR=$(cd "$build" && pwd)

if [ $# -eq 0 ]; then
    echo "Scripts (bench/):"
    (cd "$root/bench" && find . -mindepth 2 \( -name '*.sh' -o -name '*.py' \) | sed 's|^\./|  |' | sort)
    echo "Programs ($LECTAVO_BUILD_DIR):"
    find "$LECTAVO_BUILD_DIR" -maxdepth 1 -type f -executable -name 'bench_*' -printf '  %f\n' | sort
    exit 0
fi
name=$1
shift
case $name in
*.sh) exec bash "$root/bench/$name" "$@" ;;
*.py) exec python3 "$root/bench/$name" "$@" ;;
*)
    [ -x "$LECTAVO_BUILD_DIR/$name" ] || {
        echo "bench: no $name in bench/ nor program $LECTAVO_BUILD_DIR/$name" >&2
        exit 2
    }
    exec "$LECTAVO_BUILD_DIR/$name" "$@"
    ;;
esac
