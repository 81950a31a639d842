#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Kills the program with SIGKILL at random moments while it writes its files, a few hundred times,
# and checks after each kill that every file is whole (the old or the new version, never a mix)
# and that no temporary file outlives the next write of the same file.
#
#   scripts/bench.sh stress/kill_during_writes.sh [ROUNDS]     (default: 300)
#
# Each round has three parts:
#  1. The real program, started from a throwaway portable copy with its own HOME and XDG folders,
#     reads a text and closes at once (/ACTION=close), writing its settings file at the close;
#     it is killed at a random moment from a fifth of the time a whole run takes to a little past
#     it (the settings are written near the end). The settings file must then be the version the
#     round started with or the one a clean close writes from it.
#  2. kill_writer (built beside the benchmarks) writes the settings, the catalogue, a document
#     and the home text through the program's own write functions, one growing generation after
#     another, and is killed after a random few milliseconds. Every file must be one whole
#     generation, never older than the last check; then one more clean generation is written and
#     no temporary file may be left.
#  3. lectavo-export saves a reading as a WAV file (the audio writer, with its own temporary file
#     and rename), alternately of two texts, and is killed at a random moment of the export. The
#     file must then be the old or the new whole recording; an export of the same text run to its
#     end must give the new one and leave no temporary file.
# The real window cannot be made to save the catalogue, a document or the home text from a
# script, which is why part 2 drives those writes through the same functions instead.
set -u
ROUNDS=${1:-300}
BUILD=$(cd "${LECTAVO_BUILD_DIR:-$(dirname "$0")/../../build}" && pwd)
WRITER="$BUILD/kill_writer"
[ -x "$WRITER" ] || { echo "build kill_writer first (cmake --build build --target kill_writer)"; exit 64; }
[ -x "$BUILD/lectavo-window" ] || { echo "build the program first"; exit 64; }

WORK=$(mktemp -d /tmp/lectavo-kill.XXXXXX)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$WORK"' EXIT

# The portable copy and its user folders.
PROG="$WORK/program"
mkdir -p "$PROG" "$WORK/home/runtime"
chmod 700 "$WORK/home/runtime"
for f in lectavo lectavo-window lectavo-export lectavo-portable; do cp "$BUILD/$f" "$PROG/"; done
cp -r "$BUILD/Language" "$PROG/"
[ -d "$BUILD/MyReadings" ] && cp -r "$BUILD/MyReadings" "$PROG/"
run_program() {
    env -i PATH="$PATH" HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/config" \
        XDG_DATA_HOME="$WORK/home/data" XDG_CACHE_HOME="$WORK/home/cache" \
        XDG_RUNTIME_DIR="$WORK/home/runtime" QT_QPA_PLATFORM=offscreen LECTAVO_AUDIO=null:50 \
        "$PROG/lectavo" "/TEXT=Every word of this text is read." /ACTION=close >/dev/null 2>&1 &
    PID=$!
}
SETTINGS="$PROG/lvPlus.ini"

# temps FOLDER NAME: temporary files of NAME left in FOLDER (.NAME.lectavo-XXXXXX.tmp).
temps() {
    find "$1" -maxdepth 1 -type f -name ".$2.lectavo-??????.tmp" 2>/dev/null |
        grep -E '\.lectavo-[A-Za-z0-9]{6}\.tmp$'
}

# Clean runs give the normalised settings, with a section of the script's own whose round
# number makes each round's versions differ from every other round's. The round's old version
# has the other line ends, which a clean close writes back normalised: the new version.
run_program; wait "$PID"
[ -f "$SETTINGS" ] || { echo "the program wrote no settings file"; exit 1; }
printf '\n[Stress]\nRound=0\n' >> "$SETTINGS"
run_program; wait "$PID"
cp "$SETTINGS" "$WORK/settings-new-0"
grep -q '^Round=0' "$WORK/settings-new-0" || { echo "the program drops unknown sections"; exit 1; }
if grep -q $'\r' "$WORK/settings-new-0"; then
    tr -d '\r' < "$WORK/settings-new-0" > "$WORK/settings-old-0"
else
    sed 's/$/\r/' "$WORK/settings-new-0" > "$WORK/settings-old-0"
fi
RUN_MS=0 # the slowest of three runs
for i in 1 2 3; do
    cp "$WORK/settings-old-0" "$SETTINGS"
    START=$(date +%s%N); run_program; wait "$PID"; ms=$(( ($(date +%s%N) - START) / 1000000 ))
    [ "$ms" -gt "$RUN_MS" ] && RUN_MS=$ms
    cmp -s "$SETTINGS" "$WORK/settings-new-0" || { echo "a close does not rewrite the settings"; exit 1; }
done
echo "a whole run of the program takes $RUN_MS ms; kills fall from $((RUN_MS / 5)) to $((RUN_MS * 11 / 10)) ms"

"$WRITER" init "$WORK/files" || exit 1

# Two texts to export, and their recordings from clean runs.
mkdir -p "$WORK/export"
words=(the river ran quietly past old mill and nobody seemed to notice change while she counted)
for t in 0 1; do
    : > "$WORK/text$t.txt"
    for ((i = 0; i < 300 + 40 * t; i++)); do
        printf '%s ' "${words[$(( (i * 7 + t) % ${#words[@]} ))]}" >> "$WORK/text$t.txt"
    done
    echo . >> "$WORK/text$t.txt"
    "$BUILD/lectavo-export" --export "$WORK/export/out.wav" "$WORK/text$t.txt" || exit 1
    mv "$WORK/export/out.wav" "$WORK/wav$t"
done
cmp -s "$WORK/wav0" "$WORK/wav1" && { echo "the two recordings are the same"; exit 1; }
cp "$WORK/wav1" "$WORK/export/out.wav"
START=$(date +%s%N)
"$BUILD/lectavo-export" --export "$WORK/export/out.wav" "$WORK/text0.txt" || exit 1
EXPORT_MS=$(( ($(date +%s%N) - START) / 1000000 ))
cmp -s "$WORK/export/out.wav" "$WORK/wav0" || { echo "exports are not repeatable"; exit 1; }
echo "an export takes $EXPORT_MS ms; kills fall within $((EXPORT_MS * 11 / 10)) ms"
STATE="$WORK/state.ini"
"$WRITER" check "$WORK/files" "$STATE" >/dev/null || { echo "clean generation fails its check"; exit 1; }

export_old=0 export_new=0 kills=0 torn=0 temps_after_kill=0 leftover=0 program_old=0 program_new=0 program_torn=0
for ((round = 1; round <= ROUNDS; round++)); do
    # Part 1: the real program.
    sed "s/^Round=0\(\r\?\)\$/Round=$round\1/" "$WORK/settings-old-0" > "$WORK/old"
    sed "s/^Round=0\$/Round=$round/" "$WORK/settings-new-0" > "$WORK/new"
    before=$(temps "$PROG" lvPlus.ini)
    cp "$WORK/old" "$SETTINGS.seed" && mv "$SETTINGS.seed" "$SETTINGS"
    run_program
    sleep "$(awk -v r=$RANDOM -v ms=$RUN_MS 'BEGIN { printf "%.3f", (0.2 + 0.9 * r / 32768) * ms / 1000 }')"
    kill -9 "$PID" 2>/dev/null
    wait "$PID" 2>/dev/null
    kills=$((kills + 1))
    if cmp -s "$SETTINGS" "$WORK/old"; then
        program_old=$((program_old + 1))
    elif cmp -s "$SETTINGS" "$WORK/new"; then
        program_new=$((program_new + 1))
        # Its write went through, so it had to clear what an earlier kill left of this file.
        for t in $before; do [ -e "$t" ] && leftover=$((leftover + 1)) && echo "left over: $t"; done
    else
        program_torn=$((program_torn + 1))
        echo "round $round: TORN settings file of the program"
        cp "$SETTINGS" "$WORK/torn-settings-$round"
    fi
    n=$(temps "$PROG" lvPlus.ini | wc -l)
    temps_after_kill=$((temps_after_kill + n))

    # Part 2: the four files through the program's write functions.
    "$WRITER" write "$WORK/files" >/dev/null 2>&1 &
    PID=$!
    sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.3f", 0.005 + r / 32768 * 0.2 }')"
    kill -9 "$PID" 2>/dev/null
    wait "$PID" 2>/dev/null
    kills=$((kills + 1))
    out=$("$WRITER" check "$WORK/files" "$STATE")
    rc=$?
    if [ $rc -eq 1 ]; then
        torn=$((torn + $(grep -c -E '^(TORN|OLDER)' <<< "$out")))
        echo "round $round:"; echo "$out"
    fi
    temps_after_kill=$((temps_after_kill + $(grep -c '^TEMP' <<< "$out")))
    # The next write of each file must clear what the kill left.
    "$WRITER" once "$WORK/files" >/dev/null 2>&1
    out=$("$WRITER" check "$WORK/files" "$STATE")
    rc=$?
    [ $rc -eq 1 ] && { torn=$((torn + $(grep -c -E '^(TORN|OLDER)' <<< "$out"))); echo "$out"; }
    if [ $rc -eq 2 ]; then
        leftover=$((leftover + $(grep -c '^TEMP' <<< "$out")))
        echo "round $round: left over after the next write:"; grep '^TEMP' <<< "$out"
    fi

    # Part 3: an export, killed; the old recording is the other text's.
    t=$((round % 2))
    "$BUILD/lectavo-export" --export "$WORK/export/out.wav" "$WORK/text$t.txt" >/dev/null 2>&1 &
    PID=$!
    sleep "$(awk -v r=$RANDOM -v ms=$EXPORT_MS 'BEGIN { printf "%.3f", 1.1 * r / 32768 * ms / 1000 }')"
    kill -9 "$PID" 2>/dev/null
    wait "$PID" 2>/dev/null
    kills=$((kills + 1))
    if cmp -s "$WORK/export/out.wav" "$WORK/wav$((1 - t))"; then
        export_old=$((export_old + 1))
    elif cmp -s "$WORK/export/out.wav" "$WORK/wav$t"; then
        export_new=$((export_new + 1))
    else
        torn=$((torn + 1))
        echo "round $round: TORN recording"
    fi
    temps_after_kill=$((temps_after_kill + $(temps "$WORK/export" out.wav | wc -l)))
    "$BUILD/lectavo-export" --export "$WORK/export/out.wav" "$WORK/text$t.txt" >/dev/null 2>&1
    cmp -s "$WORK/export/out.wav" "$WORK/wav$t" || { torn=$((torn + 1)); echo "round $round: recording not whole after a clean export"; }
    n=$(temps "$WORK/export" out.wav | wc -l)
    [ "$n" -gt 0 ] && { leftover=$((leftover + n)); echo "round $round: left over after the next export:"; temps "$WORK/export" out.wav; }
    [ $((round % 25)) -eq 0 ] && echo "round $round: $kills kills, $((torn + program_torn)) torn, $leftover left over"
done

# A last clean run of the program must clear whatever the kills left of its settings file.
run_program; wait "$PID"
n=$(temps "$PROG" lvPlus.ini | wc -l)
leftover=$((leftover + n))

echo "rounds: $ROUNDS"
echo "kills: $kills"
echo "program's settings after a kill: $program_old old, $program_new new, $program_torn torn"
echo "recording after a kill: $export_old old, $export_new new"
echo "torn files: $((torn + program_torn)) (goal 0)"
echo "temporary files seen right after a kill: $temps_after_kill (cleared by the next write)"
echo "left-over temporary files: $leftover (goal 0)"
[ $((torn + program_torn + leftover)) -eq 0 ]
