#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Types into the real window and kills it with SIGKILL at random moments, a few hundred times,
# and checks after each kill that every word typed more than 3 seconds before the kill comes
# back at the next start.
#
#   xvfb-run -a bench/stress/kill_while_typing.sh [ROUNDS] [BUILD_DIR]   (defaults: 300, ./build)
#
# Needs an X display (Xvfb) and xdotool. Each round:
#  1. The window program starts from a throwaway portable copy with its own HOME and XDG folders
#     and an empty editor; xdotool types numbered words into it ("r12w0 r12w1 ..."), as key
#     presses, noting when each word was done.
#  2. After a random 3.5 to 9 seconds of typing the program is killed with SIGKILL.
#  3. The recovery copy it left is checked: every word finished more than 3 s before the kill
#     must be in it.
#  4. The program is started again: it must bring the text back (it writes it again at the close
#     that SIGTERM makes, so the copy read after it is what the editor held), and every such word
#     must still be there. Then the copy is removed for the next round.
# Prints per round a line, and at the end the totals: words typed, words older than 3 s, those
# missing (must be 0), and how far behind the kill the newest kept word was.
set -u
ROUNDS=${1:-300}
BUILD=$(cd "${2:-build}" && pwd)
[ -x "$BUILD/lectavo-window" ] || { echo "build the program first"; exit 64; }
command -v xdotool >/dev/null || { echo "xdotool is needed (apt-get install xdotool)"; exit 64; }
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run -a"; exit 64; }

WORK=$(mktemp -d /tmp/lectavo-typing.XXXXXX)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$WORK"' EXIT
PROG="$WORK/program"
mkdir -p "$PROG" "$WORK/home/runtime"
chmod 700 "$WORK/home/runtime"
for f in lectavo-window lectavo-portable; do cp "$BUILD/$f" "$PROG/"; done
cp -r "$BUILD/Language" "$PROG/"
COPY="$PROG/lvUnsaved.txt"
TITLE="Typing Round"
printf '[Program]\nProgramTitle=%s\n' "$TITLE" > "$PROG/lvPlus.ini"

start_program() {
    env -i PATH="$PATH" HOME="$WORK/home" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" \
        XDG_CONFIG_HOME="$WORK/home/config" XDG_DATA_HOME="$WORK/home/data" \
        XDG_CACHE_HOME="$WORK/home/cache" XDG_RUNTIME_DIR="$WORK/home/runtime" \
        QT_QPA_PLATFORM=xcb LECTAVO_AUDIO=null:50 "$PROG/lectavo-window" >/dev/null 2>&1 &
    PID=$!
    WID=$(timeout 30 xdotool search --sync --onlyvisible --name "^$TITLE" | head -1)
    [ -n "$WID" ] || { echo "round $round: the window did not appear"; exit 1; }
}

# typer ROUND LOG: types words until killed; each finished word goes to LOG with its time (ns).
typer() {
    local n=0
    while :; do
        xdotool type --delay 12 "r$1w$n " 2>/dev/null
        echo "$(date +%s%N) r$1w$n" >> "$2"
        n=$((n + 1))
    done
}

total_words=0 old_words=0 missing=0 missing_after_restart=0 not_restored=0
lag_sum=0 lag_max=0 lag_n=0
for ((round = 1; round <= ROUNDS; round++)); do
    rm -f "$COPY"
    start_program
    xdotool windowfocus --sync "$WID" 2>/dev/null
    sleep 0.3
    LOG="$WORK/typed.$round"
    : > "$LOG"
    typer "$round" "$LOG" &
    TYPER=$!
    sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.3f", 3.5 + 5.5 * r / 32768 }')"
    KILLED=$(date +%s%N)
    kill -9 "$PID" 2>/dev/null
    kill "$TYPER" 2>/dev/null
    wait "$PID" "$TYPER" 2>/dev/null

    words=$(wc -l < "$LOG")
    old=0 miss=0 newest_kept=0
    text=""
    [ -f "$COPY" ] && text=$(tr -d '\000' < "$COPY")
    while read -r at word; do
        if [ $((KILLED - at)) -gt 3000000000 ]; then
            old=$((old + 1))
            if ! grep -qw -- "$word" <<< "$text"; then miss=$((miss + 1)); fi
        fi
        if grep -qw -- "$word" <<< "$text" && [ "$at" -gt "$newest_kept" ]; then newest_kept=$at; fi
    done < "$LOG"
    lag="-"
    if [ "$newest_kept" -gt 0 ]; then
        lag=$(( (KILLED - newest_kept) / 1000000 ))
        lag_sum=$((lag_sum + lag)); lag_n=$((lag_n + 1))
        [ "$lag" -gt "$lag_max" ] && lag_max=$lag
    fi

    # The next start brings the text back; a SIGTERM closes it, writing what the editor holds.
    restored_missing=0
    if [ "$old" -gt 0 ] || [ -f "$COPY" ]; then
        before=$(cat "$COPY" 2>/dev/null)
        start_program
        sleep 0.3
        kill -TERM "$PID"
        wait "$PID" 2>/dev/null
        after=$(tr -d '\000' < "$COPY" 2>/dev/null)
        [ -n "$before" ] && [ "$before" != "$(cat "$COPY" 2>/dev/null)" ] && not_restored=$((not_restored + 1))
        while read -r at word; do
            if [ $((KILLED - at)) -gt 3000000000 ] && ! grep -qw -- "$word" <<< "$after"; then
                restored_missing=$((restored_missing + 1))
            fi
        done < "$LOG"
    fi
    total_words=$((total_words + words)); old_words=$((old_words + old))
    missing=$((missing + miss)); missing_after_restart=$((missing_after_restart + restored_missing))
    echo "round $round: $words words typed, $old older than 3 s, $miss missing in the copy," \
        "$restored_missing missing after the restart; newest kept word ${lag} ms before the kill"
done
echo "TOTAL: $ROUNDS rounds, $total_words words typed, $old_words typed more than 3 s before the kill,"
echo "       $missing of them missing from the copy, $missing_after_restart missing after the restart,"
echo "       $not_restored restarts that did not write back the text they restored;"
[ "$lag_n" -gt 0 ] && echo "       newest kept word: on average $((lag_sum / lag_n)) ms, at most $lag_max ms before the kill"
[ "$missing" -eq 0 ] && [ "$missing_after_restart" -eq 0 ] && [ "$not_restored" -eq 0 ]
