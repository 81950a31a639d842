#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Analyses the recordings bench_load made (see bench_load.sh).

    analyse_load.py RUNDIR                 one run
    analyse_load.py --summary RUNDIR...    the totals over several runs

Each recording (NAME.rec.raw) is matched sample by sample with the stream the output played
(NAME.stream.raw): the sound server passes the samples through unchanged (one stream, the sink
at the stream's rate and volume), so the recording is the stream with silence inserted where the
sound stopped (a supply that ran dry, a restarted stream, a pause) and cut off where it was
stopped. Samples dropped or played twice are found by searching the stream for the recorded
sound, and counted.

The recording's clock: parec hands the recording over in pieces, each stamped with the steady
clock when it arrived; a piece can arrive late but never early, so the earliest arrival over
the whole recording (its offset from the samples before it) places every recorded sample in
time. That clock is the sound as the null sink renders it, ahead of its period (10 ms) at most.

reading: every silence inserted inside a sentence (between its first and last sound) over
         10 ms, with its length ("gaps cut into the sound"); the hand-over between sentences;
         each word's highlight (OnWordPosition delivered) minus the time its first sample is in
         the recording, and the highlights later than 50 ms ("late highlights"); the restarts of
         a stream the output took for stalled.
pause:   the time from the pause call to the last sound in the recording before the pause's
         silence.
stop:    the time from the AudioReset call to the last sound in the recording.
Exit status 1 when a recording does not match its stream, a gap inside a sentence is over
10 ms, a highlight is late, a text was not reported done, or pause or stop sounded for longer
than one period of the sound path after the call.
"""
import array
import bisect
import os
import sys

READINGS = ("reading", "stalls")
GAP_LIMIT_MS = 10.0
LATE_MS = 50.0
# The sound server's period on scripts/with-pulse.sh's null sink (its keep-alive stream asks for
# 10 ms of latency). Pause and stop must be silent within one period of the sound path: the
# larger of this and the output's own period.
SERVER_PERIOD_MS = 10
SYNC = 64  # recorded samples searched for in the stream to find where the recording resumes
REACH = 22050  # how far from the expected place (samples)
JUMP_LIMIT = 110  # samples skipped or played twice that pass unremarked (5 ms)


def load(path):
    a = array.array("h")
    with open(path, "rb") as f:
        a.frombytes(f.read())
    if sys.byteorder != "little":
        a.byteswap()
    return a


def meta(path):
    out = {}
    with open(path) as f:
        for line in f:
            k, _, v = line.strip().partition(" ")
            if k:
                out.setdefault(k, []).append([int(x) for x in v.split()])
    return out


def first(m, key, default=None):
    return m[key][0][0] if key in m else default


def common_prefix(a, b, i, j):
    """How many samples a[i:] and b[j:] have in common from their start."""
    n = min(len(a) - i, len(b) - j)
    k, step = 0, 4096
    while step >= 1:
        while k + step <= n and a[i + k:i + k + step] == b[j + k:j + k + step]:
            k += step
        step //= 8
    return k


def zeros_from(a, i):
    k = i
    while k < len(a) and a[k] == 0:
        k += 1
    return k - i


class Alignment:
    """Where each stream sample is in the recording."""

    def __init__(self, rec, stream):
        self.segments = []  # (stream start, recording start, length), matched sample for sample
        self.insertions = []  # (stream position, recording index, length): silence inserted
        self.jumps = []  # (stream position, samples skipped: > 0 dropped, < 0 played twice)
        self.unmatched = 0
        self.end = None  # stream position where the recorded sound ends, if it ends early
        i = next((k for k, x in enumerate(rec) if x), len(rec))
        j = next((k for k, x in enumerate(stream) if x), len(stream))
        stream_bytes = stream.tobytes()
        while i < len(rec) and j < len(stream):
            n = common_prefix(rec, stream, i, j)
            if n:
                self.segments.append((j, i, n))
                i, j = i + n, j + n
                continue
            z = zeros_from(rec, i)
            if z and i + z >= len(rec):
                self.end = j  # silent to the end of the recording: the sound ended here
                return
            if z:
                self.insertions.append((j, i, z))
                i += z
                continue
            # Recorded sound that is not the stream's next: find it in the stream.
            probe = rec[i:i + SYNC]
            lo = max(0, j - REACH)
            at = stream_bytes.find(probe.tobytes(), 2 * lo, 2 * min(len(stream), j + REACH + SYNC))
            while at >= 0 and at % 2:
                at = stream_bytes.find(probe.tobytes(), at + 1,
                                       2 * min(len(stream), j + REACH + SYNC))
            if at >= 0 and any(probe):
                k = at // 2
                self.jumps.append((j, k - j))
                j = k
            else:
                self.unmatched += 1
                i += 1
        if j < len(stream) and self.end is None:
            self.end = j

    def rec_index(self, pos):
        """The recording index where stream sample `pos` was heard (the next heard one if it was
        not)."""
        if not self.segments:
            return None
        k = bisect.bisect_right(self.segments, (pos, 1 << 62, 0)) - 1
        if k < 0:
            return self.segments[0][1]
        s, r, n = self.segments[k]
        if pos < s + n:
            return r + pos - s
        return self.segments[k + 1][1] if k + 1 < len(self.segments) else None


class RecordingClock:
    """The steady-clock time (ns) of each recorded sample, from when the pieces arrived. The
    sink's clock and the steady clock differ in rate by a few hundred parts per million, so the
    earliest arrivals are taken in windows of a second and a line is laid under them."""

    def __init__(self, chunks, rate):
        self.rate = rate
        self.offset, self.slope, self.spread_ms = None, 0.0, 0.0
        points = [((b // 2), ns - (b // 2) * 1e9 / rate) for b, ns in chunks]
        if not points:
            return
        windows = {}
        for k, off in points:
            w = k // rate
            if w not in windows or off < windows[w][1]:
                windows[w] = (k, off)
        low = sorted(windows.values())
        if len(low) >= 3:
            n = len(low)
            mx = sum(k for k, _ in low) / n
            my = sum(o for _, o in low) / n
            sxx = sum((k - mx) ** 2 for k, _ in low)
            self.slope = sum((k - mx) * (o - my) for k, o in low) / sxx if sxx else 0.0
            line = lambda k: my + self.slope * (k - mx)
            residuals = sorted(o - line(k) for k, o in low)
            # Under every arrival; how far the windows' earliest arrivals lie above the line
            # says how well the recording is placed.
            self.offset = min(o - self.slope * k for k, o in points)
            self.spread_ms = (percentile(residuals, 0.5) - residuals[0]) / 1e6
        else:
            self.offset = min(o for _, o in points)

    def ns(self, index):
        return self.offset + self.slope * index + (index + 1) * 1e9 / self.rate

    def index(self, ns):
        return int((ns - self.offset - 1e9 / self.rate) / (self.slope + 1e9 / self.rate))


def restarts_while_playing(al, clock, restarts, rate):
    """The restarts made while the recording shows the stream playing (its samples, not an
    inserted silence, in the 20 ms before the restart): the stream was taken for stalled while
    its sound was leaving the sink."""
    silent = [(r, r + n) for _, r, n in al.insertions]
    if al.segments and al.end is not None:
        last = al.segments[-1]
        silent.append((last[1] + last[2], 1 << 60))
    out = []
    for ns in restarts:
        k = clock.index(ns)
        if al.segments and k < al.segments[0][1]:
            continue  # before the first sound: a stream held at its start
        if not any(a < k and k - rate // 50 < b for a, b in silent):
            out.append(k)
    return out


def percentile(values, p):
    v = sorted(values)
    return v[min(len(v) - 1, int(p * len(v)))] if v else 0.0


def last_sound_before(a, k):
    k = min(k, len(a)) - 1
    while k >= 0 and a[k] == 0:
        k -= 1
    return k


def analyse(d):
    """Analyses one run; prints it and returns its figures."""
    out = {"failed": False}
    for name in READINGS + ("pause", "stop"):
        if name == "stalls" and not os.path.exists("%s/%s.txt" % (d, name)):
            continue
        m = meta("%s/%s.txt" % (d, name))
        rate = first(m, "rate")
        period_ms = max(first(m, "period_ms"), SERVER_PERIOD_MS)
        ms = lambda samples: samples * 1000.0 / rate
        rec, stream = load("%s/%s.rec.raw" % (d, name)), load("%s/%s.stream.raw" % (d, name))
        al = Alignment(rec, stream)
        clock = RecordingClock([c for c in m.get("chunk", [])], rate)
        problems = []
        restarts = first(m, "restarts", 0)
        playing = restarts_while_playing(al, clock, [r[0] for r in m.get("restart_ns", [])],
                                         rate) if clock.offset is not None else []
        out[name + ":restarts"] = restarts
        out[name + ":false_restarts"] = len(playing)
        restarts = "%d (%d while the sound played%s)" % (
            restarts, len(playing),
            "".join(", at %.3f s" % (k / rate) for k in playing))
        if playing:
            problems.append("the stream was restarted while its sound played")
        # A stream that starts after running empty loses its first few samples, and a cork
        # plays a few twice: the sound server's own, up to about 2.5 ms each.
        big = [(pos, n) for pos, n in al.jumps if abs(n) > JUMP_LIMIT]
        if big or al.unmatched:
            problems.append("sound skipped or played twice: %s; recorded samples not in the "
                            "stream: %d" % (", ".join("%+.1f ms at %.3f s" % (ms(n), ms(pos) / 1000)
                                                      for pos, n in big) or "none",
                                            al.unmatched))
        if not first(m, "finished", 1):
            problems.append("a text was not reported done")
        if clock.spread_ms > 5:
            problems.append("the recording's pieces arrived %.1f ms late (median), so its "
                            "clock is uncertain by that much" % clock.spread_ms)
        if name in READINGS:
            starts = [s[0] for s in m["start"]] + [len(stream)]
            spans = []
            for k in range(len(starts) - 1):
                a, b = starts[k], min(starts[k + 1], len(stream))
                lo = next((x for x in range(a, b) if stream[x]), b)
                hi = last_sound_before(stream, b)
                spans.append((lo, hi))
            inside, between = [], []
            for pos, _, length in al.insertions:
                k = max(bisect.bisect_right(starts, pos) - 1, 0)
                lo, hi = spans[min(k, len(spans) - 1)]
                (inside if lo < pos <= hi else between).append((k, pos, length))
            gaps = [(k, pos, length) for k, pos, length in inside if ms(length) > GAP_LIMIT_MS]
            late = []
            for pos, delivered in m.get("word", []):
                r = al.rec_index(pos)
                if r is not None:
                    late.append((delivered - clock.ns(r)) / 1e6)
            over = [x for x in late if x > LATE_MS]
            out[name + ":gaps"] = [ms(g[2]) for g in gaps]
            out[name + ":late"] = over
            out[name + ":late_max"] = max(late) if late else 0.0
            heard_to = al.end if al.end is not None else len(stream)
            stalls = (", the server stopped %d times for 150 ms" % first(m, "server_stalls", 0)
                      if name == "stalls" else "")
            print("%s: %d sentences, %.1f s of sound, heard to %.1f s%s; stall restarts %s"
                  % (name, len(spans), ms(len(stream)) / 1000, ms(heard_to) / 1000, stalls,
                     restarts))
            print("  gaps cut into sentences (over %.0f ms): %s"
                  % (GAP_LIMIT_MS, ", ".join("sentence %d at %.3f s: %.1f ms"
                                             % (k + 1, ms(pos - starts[k]) / 1000, ms(length))
                                             for k, pos, length in gaps) or "none"))
            small = [ms(g[2]) for g in inside if ms(g[2]) <= GAP_LIMIT_MS]
            if small:
                print("  shorter silences inserted inside sentences: %d, longest %.1f ms"
                      % (len(small), max(small)))
            if between:
                b = sorted(ms(g[2]) for g in between)
                print("  hand-over between sentences: median %.1f ms, max %.1f ms"
                      % (b[len(b) // 2], b[-1]))
            print("  highlights (%d words) after their sound in the recording: median %.1f ms, "
                  "p95 %.1f ms, max %.1f ms; later than %.0f ms: %d"
                  % (len(late), percentile(late, 0.5), percentile(late, 0.95),
                     out[name + ":late_max"], LATE_MS, len(over)))
            if gaps or over or heard_to < 0.95 * len(stream):
                out["failed"] = True
        else:
            call = first(m, "call_ns")
            if call is None or clock.offset is None:
                print("%s: no call was made" % name)
                out["failed"] = True
                continue
            if name == "pause":
                if not al.insertions:
                    print("pause: no silence was inserted")
                    out["failed"] = True
                    continue
                _, at, length = max(al.insertions, key=lambda g: g[2])
                others = [ms(g[2]) for g in al.insertions
                          if g[1] != at and ms(g[2]) > GAP_LIMIT_MS]
                tail = (clock.ns(last_sound_before(rec, at)) - call) / 1e6
                print("pause: sound after the call %.1f ms (by the recording's clock), silence "
                      "of %.0f ms; stall restarts %s; other gaps %s"
                      % (tail, ms(length), restarts,
                         ", ".join("%.1f ms" % g for g in others) or "none over 10 ms"))
            else:
                others = [ms(g[2]) for g in al.insertions if ms(g[2]) > GAP_LIMIT_MS]
                tail = (clock.ns(last_sound_before(rec, len(rec))) - call) / 1e6
                print("stop: sound after the call %.1f ms (by the recording's clock); stall "
                      "restarts %s; gaps before it %s"
                      % (tail, restarts, ", ".join("%.1f ms" % g for g in others)
                         or "none over 10 ms"))
            out[name] = tail
            if tail > period_ms:
                out["failed"] = True
        for p in problems:
            print("  %s: %s" % (name, p))
        if problems:
            out["failed"] = True
    print("result: %s" % ("FAIL" if out["failed"] else "ok"))
    return out


def main():
    args = sys.argv[1:]
    summary = bool(args) and args[0] == "--summary"
    if summary:
        args = args[1:]
    if not args or (not summary and len(args) != 1):
        print(__doc__)
        return 2
    if not summary:
        return 1 if analyse(args[0])["failed"] else 0
    import contextlib
    import io
    runs = []
    for d in args:
        with contextlib.redirect_stdout(io.StringIO()):
            try:
                runs.append(analyse(d))
            except (OSError, KeyError, ValueError, IndexError):
                runs.append(None)
    good = [r for r in runs if r and "pause" in r and "stop" in r and "reading:gaps" in r]
    n = len(runs)
    print("summary over %d runs (%d analysed):" % (n, len(good)))
    for name in READINGS:
        have = [r for r in good if name + ":gaps" in r]
        if not have:
            continue
        col = lambda key, f=str: " ".join(f(r[name + ":" + key]) for r in have)
        print("  %s, per run: stall restarts %s; of those while the sound played %s; gaps cut "
              "into sentences %s; late highlights (over %.0f ms) %s; latest highlight (ms) %s"
              % (name, col("restarts"), col("false_restarts"), col("gaps", lambda g: str(len(g))),
                 LATE_MS, col("late", lambda g: str(len(g))),
                 col("late_max", lambda x: "%.0f" % x)))
        print("  %s: runs with a stall restart %d (while the sound played %d), with a gap %d, "
              "with a late highlight %d, of %d"
              % (name, sum(1 for r in have if r[name + ":restarts"]),
                 sum(1 for r in have if r[name + ":false_restarts"]),
                 sum(1 for r in have if r[name + ":gaps"]),
                 sum(1 for r in have if r[name + ":late"]), len(have)))
    for name in ("pause", "stop"):
        v = [r[name] for r in good]
        if v:
            print("  %s, sound after the call: %.1f to %.1f ms (median %.1f)"
                  % (name, min(v), max(v), percentile(v, 0.5)))
    failed = n - sum(1 for r in good if not r["failed"])
    print("  runs failing the goal: %d of %d" % (failed, n))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
