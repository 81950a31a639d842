#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Analyses the recordings bench_load made (see bench_load.sh).

    analyse_load.py OUTDIR

A recording is the engine's sound (the reference) with runs of silence inserted where the
supply ran dry or the sound was paused, and cut off where it was stopped. The sound server adds
nothing else (one stream, the sink at the engine's rate); the engine's noise sources make the
samples and the lengths of its voiced sounds differ slightly from its own run, but never the
lengths of its silences. So the recording's silences, each placed by the amount of sound before
it, are matched with the reference's silences: what is new or longer was inserted.

reading: every inserted silence over 10 ms inside a sentence (between its first and last sound)
         with its length; silences between sentences are the reading's own hand-over and listed
         apart.
pause:   how much sound was heard after the pause call: the stream position where the sound
         stopped, minus the heard position at the call, in ms (0 or less: silent at once),
         against one period of the sound path.
stop:    the same for AudioReset.
Exit status 1 when a recording does not match its reference, or when a gap inside a sentence
is over 10 ms or pause/stop sounded for longer than one audio period.
"""
import array
import sys

GAP_LIMIT_MS = 10.0
# The sound server's period on scripts/with-pulse.sh's null sink (its keep-alive stream asks for
# 10 ms of latency). Pause and stop must be silent within one period of the sound path: the
# larger of this and the output's own period. The heard position the calls are compared with is
# itself only known to a few milliseconds (the null sink renders ahead and rewinds).
SERVER_PERIOD_MS = 10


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
            out.setdefault(k, []).append(int(v))
    return out


MIN_RUN = 16  # a run of this many zero samples or more is silence, not a zero crossing
MIN_GAP = 22  # silences matched within 1 ms are the same (their edges differ by a sample or two)


def zero_runs(s):
    """The runs of MIN_RUN or more zero samples, as (start, length)."""
    runs, start = [], -1
    for k, x in enumerate(s):
        if x == 0:
            if start < 0:
                start = k
        elif start >= 0:
            if k - start >= MIN_RUN:
                runs.append((start, k - start))
            start = -1
    if start >= 0 and len(s) - start >= MIN_RUN:
        runs.append((start, len(s) - start))
    return runs


def sound_clock(runs):
    """For each run, the number of sound samples (samples outside runs) before it."""
    out, silent = [], 0
    for start, length in runs:
        out.append(start - silent)
        silent += length
    return out


def align(rec, ref):
    """Places each silence of the recording by the amount of sound before it and compares it
    with the reference's silence there. Returns (insertions, end): insertions as (stream
    position, length in samples), end as the stream position where the recorded sound ends."""
    ref_runs, rec_runs = zero_runs(ref), zero_runs(rec)
    # Leading silence is not part of the comparison: both start at their first sound.
    ref_lead = ref_runs[0][1] if ref_runs and ref_runs[0][0] == 0 else 0
    if rec_runs and rec_runs[0][0] == 0:
        rec_lead = rec_runs.pop(0)[1]
    else:
        rec_lead = 0
    if ref_lead:
        ref_runs.pop(0)
    ref_clock = sound_clock([(0, ref_lead)] + ref_runs)[1:]
    rec_clock = sound_clock([(0, rec_lead)] + rec_runs)[1:]
    insertions = []
    # The engine varies the length of voiced sound from run to run (up to about a tenth), never
    # the length of its silences: a recorded silence is the reference's next silence when it
    # comes after about as much sound and is as long (or longer: silence was added to it).
    anchor_rec = anchor_ref = 0
    r = 0
    for (start, length), c in zip(rec_runs, rec_clock):
        since = c - anchor_rec
        wide, narrow = 0.25 * since + 200, 0.1 * since + 100
        while r < len(ref_runs) and ref_clock[r] - anchor_ref < since - wide:
            r += 1  # a natural silence the recording did not show
        natural = 0
        if r < len(ref_runs):
            off = abs(ref_clock[r] - anchor_ref - since)
            same = abs(length - ref_runs[r][1]) <= 2
            if (same and off <= wide) or (length >= ref_runs[r][1] and off <= narrow):
                natural = ref_runs[r][1]
        if natural:
            anchor_rec, anchor_ref = c, ref_clock[r]
            at = ref_clock[r]
            r += 1
        else:
            at = anchor_ref + since
        pos = stream_position(ref_runs, ref_clock, ref_lead, at)
        if start + length >= len(rec):
            # Silence to the end of the recording: the sound ended there.
            return insertions, refine(rec, start, ref, pos)
        if length - natural >= MIN_GAP:
            insertions.append((refine(rec, start, ref, pos), length - natural))
    total_sound = len(rec) - rec_lead - sum(l for _, l in rec_runs)
    return insertions, stream_position(ref_runs, ref_clock, ref_lead,
                                       anchor_ref + total_sound - anchor_rec)


def refine(rec, at, ref, estimate, width=256, reach=1500):
    """The reference position that the recording's sound just before index `at` ends at: the
    best match of its last `width` samples within `reach` of `estimate`."""
    if at < width:
        return estimate
    window = rec[at - width:at]
    if not any(window):
        return estimate
    best, best_cost = estimate, None
    for end in range(max(width, estimate - reach), min(len(ref), estimate + reach) + 1):
        cost = 0
        for a, b in zip(window, ref[end - width:end]):
            cost += abs(a - b)
            if best_cost is not None and cost >= best_cost:
                break
        if best_cost is None or cost < best_cost:
            best, best_cost = end, cost
    return best


def stream_position(ref_runs, ref_clock, ref_lead, c):
    """The reference's sample index after `c` samples of sound (counted from its first)."""
    pos, silent = ref_lead + c, 0
    for (start, length), rc in zip(ref_runs, ref_clock):
        if rc >= c:
            break
        silent += length
    return ref_lead + c + silent


def sound_span(ref, a, b):
    first = next((k for k in range(a, b) if ref[k] != 0), b)
    last = next((k for k in range(b - 1, a - 1, -1) if ref[k] != 0), a)
    return first, last


def last_sound_before(ref, j):
    k = min(j, len(ref)) - 1
    while k >= 0 and ref[k] == 0:
        k -= 1
    return k + 1


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    d = sys.argv[1]
    failed = False

    m = meta(d + "/reading.txt")
    rate = m["rate"][0]
    period_ms = max(m["period_ms"][0], SERVER_PERIOD_MS)
    ms = lambda samples: samples * 1000.0 / rate
    rec, ref = load(d + "/reading.rec.raw"), load(d + "/reading.ref.raw")
    result = align(rec, ref)
    insertions, end = result
    starts = m["start"] + [len(ref)]
    spans = [sound_span(ref, starts[k], starts[k + 1]) for k in range(len(starts) - 1)]
    inside, between = [], []
    for pos, length in insertions:
        k = max(n for n in range(len(spans)) if starts[n] <= pos) if pos >= starts[0] else 0
        first, last = spans[k]
        (inside if first < pos <= last else between).append((k, pos, length))
    print("reading: %d sentences, %.1f s of sound, heard to %.1f s"
          % (len(spans), ms(len(ref)) / 1000, ms(end) / 1000))
    big = [g for g in inside if ms(g[2]) > GAP_LIMIT_MS]
    print("  gaps inside sentences over %.0f ms: %d (of %d inserted runs inside sentences)"
          % (GAP_LIMIT_MS, len(big), len(inside)))
    for k, pos, length in big:
        print("    sentence %d at %.3f s into it: %.1f ms" % (k + 1, ms(pos - starts[k]) / 1000,
                                                           ms(length)))
    small = [ms(g[2]) for g in inside if ms(g[2]) <= GAP_LIMIT_MS]
    if small:
        print("  shorter inserted runs inside sentences: %d, longest %.1f ms"
              % (len(small), max(small)))
    if between:
        b = sorted(ms(g[2]) for g in between)
        print("  hand-over between sentences (the reading's round trip): median %.1f ms, max %.1f ms"
              % (b[len(b) // 2], b[-1]))
    if big or end < 0.95 * last_sound_before(ref, len(ref)):
        failed = True

    for name in ("pause", "stop"):
        m = meta("%s/%s.txt" % (d, name))
        rec, ref = load("%s/%s.rec.raw" % (d, name)), load("%s/%s.ref.raw" % (d, name))
        result = align(rec, ref)
        if "call_heard" not in m:
            print("%s: no call was made" % name)
            failed = True
            continue
        insertions, end = result
        call = m["call_heard"][0]
        if name == "pause":
            if not insertions:
                print("pause: no silence was inserted")
                failed = True
                continue
            pos, length = max(insertions, key=lambda g: g[1])
            others = [ms(g[1]) for g in insertions if g != (pos, length)]
            stopped = last_sound_before(ref, pos)
            extra = ms(stopped - call)
            print("pause: silence of %.0f ms; sound after the call %.1f ms (sound stopped at "
                  "%.3f s, the call's heard position %.3f s); period %d ms; other gaps %s"
                  % (ms(length), extra, ms(stopped) / 1000, ms(call) / 1000, period_ms,
                     ["%.1f" % g for g in others if g > GAP_LIMIT_MS] or "none over 10 ms"))
        else:
            stopped = last_sound_before(ref, end)
            extra = ms(stopped - call)
            print("stop: sound after the call %.1f ms (sound stopped at %.3f s, the call's "
                  "heard position %.3f s); period %d ms; gaps before it %s"
                  % (extra, ms(stopped) / 1000, ms(call) / 1000, period_ms,
                     ["%.1f" % ms(g[1]) for g in insertions if ms(g[1]) > GAP_LIMIT_MS]
                     or "none over 10 ms"))
        if extra > period_ms:
            failed = True
    print("result: %s" % ("FAIL" if failed else "ok"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
