#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up time of Lectavo beside a bare Qt Widgets window (a main window with a text editor and
# a menu bar), started alternately: from executing the program to its window's first frame.
#
#     bench/startup/bench_startup.sh [RUNS]        RUNS of each (default 10), after one warm-up
#
# LECTAVO_BUILD_DIR names the build folder (default: build/ beside bench/); it needs the targets
# lectavo, lectavo-window, lectavo-speech, startup_bare_window and startup_stamp_exec. `lectavo`
# is started as a user starts it (the launcher, which hands over to the window program) from a
# portable copy in a temporary folder, with a fresh temporary home and XDG folders, so no real
# user's files are read or written. Without a display the script runs itself under Xvfb, and without a session
# bus under dbus-run-session, as on a desktop. Both programs write "shown NS CPU" to standard
# error when LECTAVO_REPORT_SHOWN=1 (NS: the monotonic clock once the first frame is drawn, CPU:
# the processor time used until then); startup_stamp_exec writes the clock just before it
# executes the program. The processor times are printed too: on a busy machine they vary far
# less than the wall-clock times. Lectavo speaks through its speech program, a process of its
# own that it starts at once; the processor time that program used by the first frame is printed
# beside, not counted in Lectavo's.
set -euo pipefail

runs=${1:-10}
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [RUNS]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$(cd "${LECTAVO_BUILD_DIR:-$source_dir/build}" && pwd)
for f in lectavo lectavo-window lectavo-speech lectavo-portable startup_bare_window \
    startup_stamp_exec; do
    if [[ ! -e $build/$f ]]; then
        echo "$build/$f is missing: build the targets lectavo lectavo-window lectavo-speech" \
            "startup_bare_window startup_stamp_exec (cmake --preset bench)" >&2
        exit 1
    fi
done

if [[ -z ${DISPLAY:-} ]]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
if [[ -z ${DBUS_SESSION_BUS_ADDRESS:-} ]] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/lectavo-startup.XXXXXX")
trap 'rm -rf "$work"' EXIT
app=$work/app
mkdir -p "$app/Language" "$work/home" "$work/config" "$work/data" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
# The programs as a portable copy holds them: the window program speaks through the speech
# program and loads its modules (lectavo-*.so) on first use.
cp "$build/lectavo" "$build/lectavo-window" "$build/lectavo-speech" "$build/lectavo-portable" \
    "$app/"
shopt -s nullglob
modules=("$build"/lectavo-*.so)
shopt -u nullglob
((${#modules[@]} == 0)) || cp "${modules[@]}" "$app/"
cp "$source_dir"/data/Language/* "$app/Language/"

export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime
export LECTAVO_AUDIO=null LECTAVO_REPORT_SHOWN=1 QT_QPA_PLATFORM=xcb
unset QT_LOGGING_RULES

# The processor nanoseconds the child processes of process $1 (Lectavo's speech program) have
# used so far.
children_cpu() {
    local total=0 child run _
    for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
        read -r run _ </proc/"$child"/schedstat 2>/dev/null || continue
        total=$((total + run))
    done
    echo "$total"
}

# Prints the microseconds from executing the program to its first frame, the processor
# microseconds it used until then and those its child processes used (read just after), then
# ends the program (SIGTERM: Lectavo closes as usual and writes its settings) and waits until it
# is gone.
measure() {
    local program=$1 fd line start="" pid="" shown="" cpu="" children=0
    exec {fd}< <("$build/startup_stamp_exec" "$program" 2>&1)
    while IFS= read -r -t 60 -u "$fd" line; do
        case $line in
        "start "*) read -r _ start pid <<<"$line" ;;
        "shown "*)
            read -r _ shown cpu <<<"$line"
            [[ -n $pid ]] && children=$(children_cpu "$pid")
            break
            ;;
        esac
    done
    [[ -n $pid ]] && kill -TERM "$pid" 2>/dev/null || true
    # The pipe ends when the program has ended.
    timeout 60 cat <&"$fd" >/dev/null || true
    exec {fd}<&-
    if [[ -z $start || -z $shown ]]; then
        echo "$program showed no window" >&2
        return 1
    fi
    echo "$(((shown - start) / 1000)) $((cpu / 1000)) $((children / 1000))"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

lectavo=$app/lectavo
bare=$build/startup_bare_window
measure "$lectavo" >/dev/null
measure "$bare" >/dev/null

lectavo_us=()
bare_us=()
lectavo_cpu=()
bare_cpu=()
speech_cpu=()
printf '%4s %12s %12s %16s %16s %16s\n' run "lectavo ms" "bare ms" "lectavo cpu ms" "bare cpu ms" \
    "speech cpu ms"
for ((i = 1; i <= runs; i++)); do
    # Alternating which goes first, so that neither always follows the other.
    if ((i % 2)); then
        read -r l lc sc <<<"$(measure "$lectavo")"
        read -r b bc _ <<<"$(measure "$bare")"
    else
        read -r b bc _ <<<"$(measure "$bare")"
        read -r l lc sc <<<"$(measure "$lectavo")"
    fi
    lectavo_us+=("$l")
    bare_us+=("$b")
    lectavo_cpu+=("$lc")
    bare_cpu+=("$bc")
    speech_cpu+=("$sc")
    awk -v i="$i" -v l="$l" -v b="$b" -v lc="$lc" -v bc="$bc" -v sc="$sc" \
        'BEGIN { printf "%4d %12.1f %12.1f %16.1f %16.1f %16.1f\n", i, l / 1000, b / 1000, lc / 1000, bc / 1000, sc / 1000 }'
done

ml=$(printf '%s\n' "${lectavo_us[@]}" | median)
mb=$(printf '%s\n' "${bare_us[@]}" | median)
mlc=$(printf '%s\n' "${lectavo_cpu[@]}" | median)
mbc=$(printf '%s\n' "${bare_cpu[@]}" | median)
msc=$(printf '%s\n' "${speech_cpu[@]}" | median)
awk -v l="$ml" -v b="$mb" -v lc="$mlc" -v bc="$mbc" -v sc="$msc" -v n="$runs" 'BEGIN {
    printf "median of %d: lectavo %.1f ms, bare Qt window %.1f ms, ratio %.2f (goal 1.25 or less)\n",
        n, l / 1000, b / 1000, l / b
    printf "processor time until shown: lectavo %.1f ms, bare Qt window %.1f ms, ratio %.2f (goal 1.25 or less)\n",
        lc / 1000, bc / 1000, lc / bc
    printf "the speech program it started (its own process, not counted above): %.1f ms\n", sc / 1000
}'
