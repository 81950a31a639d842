#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets (the "fuzz" preset: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the given number of seconds, as many at once as
# there are processors, each on a copy of its seed corpus (fuzz/corpus/<target>) in a work folder
# outside the repository, with leak detection on. At the end it prints, per target, the
# executions in total and per second and any crash, leak, timeout or out-of-memory file found,
# and exits non-zero when there was a finding.
#
#   scripts/fuzz.sh SECONDS [TARGET...]     e.g. scripts/fuzz.sh 1800
#                                                scripts/fuzz.sh 60 fuzz_lexicon fuzz_editor
#
# LECTAVO_FUZZ_WORK names the work folder (default: a new folder under $TMPDIR or /tmp);
# LECTAVO_FUZZ_JOBS how many targets run at once (default: nproc).
# A crash file is replayed with: build-fuzz/<target> <file>
set -euo pipefail

usage() {
    sed -n '3,16p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
}
[[ $# -ge 1 && $1 =~ ^[0-9]+$ && $1 -gt 0 ]] || usage
seconds=$1
shift

root=$(cd "$(dirname "$0")/.." && pwd)
all=(fuzz_sentences fuzz_settings fuzz_catalogue fuzz_commandline fuzz_textcodec fuzz_lexicon
     fuzz_editor fuzz_speech fuzz_flite fuzz_pdf fuzz_epub fuzz_docx fuzz_odt fuzz_fb2 fuzz_html)
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=("${all[@]}")
for t in "${targets[@]}"; do
    [[ " ${all[*]} " == *" $t "* ]] || { echo "fuzz.sh: no target named $t (${all[*]})" >&2; exit 2; }
done

build=$root/build-fuzz
if [[ ! -f $build/build.ninja ]]; then
    (cd "$root" && cmake --preset fuzz -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null)
fi
# Only the fuzz targets and what they use are built.
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

work=${LECTAVO_FUZZ_WORK:-$(mktemp -d "${TMPDIR:-/tmp}/lectavo-fuzz.XXXXXX")}
jobs=${LECTAVO_FUZZ_JOBS:-$(nproc)}
mkdir -p "$work"
echo "fuzz.sh: ${#targets[@]} target(s), ${seconds} s each, ${jobs} at a time, in $work"

run_one() {
    local t=$1 dir=$work/$1
    rm -rf "$dir"
    mkdir -p "$dir/corpus" "$dir/artifacts"
    if [[ -d $root/fuzz/corpus/$t ]]; then
        cp -R "$root/fuzz/corpus/$t/." "$dir/corpus/"
    fi
    local extra=()
    [[ -f $root/fuzz/$t.dict ]] && extra+=("-dict=$root/fuzz/$t.dict")
    local status=0
    (
        cd "$dir"
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1 \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        QT_QPA_PLATFORM=offscreen \
            "$build/$t" -max_total_time="$seconds" -print_final_stats=1 -detect_leaks=1 \
            -timeout=30 -rss_limit_mb=4096 -artifact_prefix="$dir/artifacts/" "${extra[@]}" \
            corpus >"$dir/log" 2>&1
    ) || status=$?
    echo "$status" >"$dir/status"
}

running=0
for t in "${targets[@]}"; do
    if ((running >= jobs)); then
        wait -n || true
        running=$((running - 1))
    fi
    run_one "$t" &
    running=$((running + 1))
done
wait || true

findings=0
printf '\n%-18s %14s %10s %7s  %s\n' target executions exec/s status findings
for t in "${targets[@]}"; do
    dir=$work/$t
    log=$dir/log
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n1)
    if [[ -z $rate ]]; then
        rate=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | sed -n 's/.*exec\/s: *\([0-9]*\).*/\1/p' | tail -n1)
    fi
    if [[ -z $execs ]]; then
        execs=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | sed -n 's/^#\([0-9]*\).*/\1/p' | tail -n1)
    fi
    status=$(cat "$dir/status" 2>/dev/null || echo "?")
    found=$(find "$dir/artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
        -o -name 'oom-*' -o -name 'slow-unit-*' \) | sort)
    shown=none
    if [[ -n $found ]]; then
        shown=$(echo "$found" | tr '\n' ' ')
    fi
    if [[ $status != 0 || -n $found ]]; then
        findings=$((findings + 1))
        [[ -n $found ]] || shown="see $log"
    fi
    printf '%-18s %14s %10s %7s  %s\n' "$t" "${execs:-?}" "${rate:-?}" "$status" "$shown"
done
echo "logs and corpora: $work"
if ((findings > 0)); then
    echo "fuzz.sh: $findings target(s) with findings" >&2
    exit 1
fi
