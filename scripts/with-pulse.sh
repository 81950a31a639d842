#!/usr/bin/env bash
# Runs a command with a PulseAudio sound server whose default output is a silent null sink, so
# that sound can be played, recorded and measured on a machine without a sound card:
#
#     scripts/with-pulse.sh COMMAND [ARGUMENTS...]
#
# It starts a private PulseAudio daemon of the current user (its own runtime folder under /tmp,
# so a desktop's own sound server is never touched), loads module-null-sink at 22050 Hz mono
# and makes it the default sink, and keeps a low-latency stream of silence connected to it (the
# null sink otherwise stalls the first stream of a program for 1 to 2 s). COMMAND then runs
# with PULSE_SERVER pointing at that daemon, so Qt Multimedia, pacat and parec all use it, and
# with LECTAVO_PULSE_SINK set to the null sink's name (record its ".monitor" source to hear what
# was played) and LECTAVO_PULSE_PID to the daemon's process id (the load benchmark stops it for
# a moment, as a busy machine does). Afterwards everything the script started is stopped by its process id and the
# script returns COMMAND's exit code.
#
# When the daemon cannot start, COMMAND still runs, with LECTAVO_NO_PULSE=1 exported: the
# tests that need real sound then skip with a message. Called again inside COMMAND (the sound
# test registers itself through this script), it reuses the daemon of the outer call.
set -u

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENTS...]" >&2
    exit 2
fi

# Nested call: the outer call's daemon is there (or is known to be missing).
if [ "${LECTAVO_NO_PULSE:-}" = 1 ]; then
    exec "$@"
fi
if [ -n "${LECTAVO_PULSE_SINK:-}" ] && pactl info >/dev/null 2>&1; then
    exec "$@"
fi

sink=lectavo_null
dir=""
daemon_pid=""
keepalive_pid=""

cleanup() {
    if [ -n "$keepalive_pid" ]; then
        kill "$keepalive_pid" 2>/dev/null
        wait "$keepalive_pid" 2>/dev/null
    fi
    if [ -n "$daemon_pid" ]; then
        kill "$daemon_pid" 2>/dev/null
        for _ in $(seq 50); do
            kill -0 "$daemon_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$daemon_pid" 2>/dev/null
        wait "$daemon_pid" 2>/dev/null
    fi
    if [ -n "$dir" ]; then
        rm -rf "$dir"
    fi
}

start_pulse() {
    command -v pulseaudio >/dev/null 2>&1 || { reason="pulseaudio is not installed"; return 1; }
    command -v pactl >/dev/null 2>&1 || { reason="pactl (pulseaudio-utils) is not installed"; return 1; }
    dir=$(mktemp -d /tmp/lectavo-pulse.XXXXXX) || { reason="cannot make a folder in /tmp"; return 1; }
    mkdir -p "$dir/state"
    printf 'autospawn = no\n' >"$dir/client.conf"
    export PULSE_RUNTIME_PATH="$dir" PULSE_STATE_PATH="$dir/state" PULSE_COOKIE="$dir/cookie"
    export PULSE_CLIENTCONFIG="$dir/client.conf" PULSE_SERVER="unix:$dir/native"
    # -n: no default script, only the two modules below. As root pulseaudio warns that it is
    # "not intended to be run as root" and runs all the same.
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --realtime=no --high-priority=no \
        --disable-shm=yes --log-target=file:"$dir/daemon.log" \
        -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
        -L "module-null-sink sink_name=$sink rate=22050 channels=1 format=s16le" \
        >/dev/null 2>&1 &
    daemon_pid=$!
    local ok=""
    for _ in $(seq 100); do
        if ! kill -0 "$daemon_pid" 2>/dev/null; then
            break
        fi
        if pactl info >/dev/null 2>&1; then
            ok=1
            break
        fi
        sleep 0.05
    done
    if [ -z "$ok" ]; then
        reason="the daemon did not start: $(tail -n 3 "$dir/daemon.log" 2>/dev/null | tr '\n' ' ')"
        return 1
    fi
    pactl set-default-sink "$sink" >/dev/null 2>&1 || { reason="cannot make $sink the default sink"; return 1; }
    pactl set-default-source "$sink.monitor" >/dev/null 2>&1
    # The keep-alive stream: silence at 10 ms latency.
    pacat --playback --device="$sink" --latency-msec=10 --rate=22050 --channels=1 \
        --format=s16le --stream-name=lectavo-keepalive </dev/zero >/dev/null 2>&1 &
    keepalive_pid=$!
    # A fresh null sink renders about 2 s ahead; the keep-alive stream's low latency takes effect
    # once that has run out. Wait (at most 5 s) until the sink's latency is below 50 ms.
    local latency
    for _ in $(seq 100); do
        latency=$(pactl list sinks 2>/dev/null | sed -n 's/^[[:space:]]*Latency: \([0-9]*\) usec.*/\1/p' | head -n 1)
        if pactl list short sink-inputs 2>/dev/null | grep -q . && [ -n "$latency" ] &&
            [ "$latency" -lt 50000 ]; then
            break
        fi
        sleep 0.05
    done
    export LECTAVO_PULSE_SINK="$sink" LECTAVO_PULSE_PID="$daemon_pid"
    return 0
}

trap 'cleanup; exit 130' INT
trap 'cleanup; exit 143' TERM

reason=""
if ! start_pulse; then
    echo "with-pulse: no PulseAudio sound server: $reason; sound tests will be skipped" >&2
    cleanup
    dir="" daemon_pid="" keepalive_pid=""
    unset PULSE_RUNTIME_PATH PULSE_STATE_PATH PULSE_COOKIE PULSE_CLIENTCONFIG PULSE_SERVER
    export LECTAVO_NO_PULSE=1
    "$@"
    exit $?
fi

"$@"
rc=$?
cleanup
exit $rc
