#!/usr/bin/env bash
# Load benchmark of the sound: reads a page of prose, a paused text, a stopped text and the page
# again with the sound server stopped for 150 ms every 1.5 s through the sound device (a
# PulseAudio null sink, scripts/with-pulse.sh) while two busy processes per core run, records the sink's monitor and reports, per run, the restarts of a stream the output
# took for stalled, every silence cut into a sentence, the highlights that came late against the
# recording, and how long pause and stop kept sounding by the recording's clock (analyse_load.py
# says how), then the totals over all runs.
#
#     scripts/bench.sh speech/bench_load.sh [runs] [idle]
#
# The build folder (LECTAVO_BUILD_DIR, default build/) holds bench_load (configure with
# cmake --preset bench). `runs` repeats the whole measurement (default 4, about two minutes
# each: the reading with the server stopped shows a stream restarted while it played in every
# run; in the plain reading, where it happens by chance, it was seen in 2 of 15 runs, so count
# on 12 or more runs to see it there); "idle" as second argument runs without the busy
# processes. Recordings are kept in
# BUILD/bench_load_runs/RUN/. Exit status 1 when any run failed the goal.
set -u
runs=${1:-4}
mode=${2:-load}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${LECTAVO_BUILD_DIR:-$root/build}" && pwd)
bench="$build/bench_load"
[ -x "$bench" ] || { echo "no $bench: build the target bench_load" >&2; exit 2; }
python3 -c 'import array' || exit 2

busy=()
stop_busy() {
    for pid in "${busy[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${busy[@]}"; do
        wait "$pid" 2>/dev/null
    done
    busy=()
}
trap 'stop_busy; exit 130' INT TERM

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores, mode $mode"
if [ "$mode" != idle ]; then
    for _ in $(seq $((2 * $(nproc)))); do
        sha256sum /dev/zero >/dev/null 2>&1 &
        busy+=($!)
    done
    sleep 2 # let the busy processes take the processors
fi
rc=0
dirs=()
for run in $(seq "$runs"); do
    out="$build/bench_load_runs/$run"
    rm -rf "$out"
    if ! "$root/scripts/with-pulse.sh" "$bench" "$out"; then
        echo "run $run: the recorder failed" >&2
        rc=1
        continue
    fi
    echo "== run $run ($(cut -d' ' -f1 /proc/loadavg) load)"
    python3 "$here/analyse_load.py" "$out" || rc=1
    dirs+=("$out")
done
stop_busy
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
[ ${#dirs[@]} -gt 0 ] && python3 "$here/analyse_load.py" --summary "${dirs[@]}"
exit $rc
