#!/usr/bin/env python3
"""Times `lectavo /CLIP` started as a second copy, from its start to the moment the running copy
hands the pasted text to the speech engine, beside the start-to-exit time of a program that only
connects to the running copy's socket, the two kinds of start taken in turn so that a change in
the machine's load falls on both alike. Medians over N starts of each (default 20).

Run under an X display after building the bench preset (LECTAVO_BUILD_DIR names another build
folder than build/):
    xvfb-run -a scripts/bench.sh scripts/clip_handoff.py [N]
"""
import datetime
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(os.environ.get("LECTAVO_BUILD_DIR") or os.path.join(ROOT, "build"))
N = int(sys.argv[1]) if len(sys.argv) > 1 else 20


def log_times(path):
    """Wall-clock times (seconds) of the lines where the running copy speaks a pasted piece."""
    out = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            stamp, _, rest = line.partition("|")
            if "speak piece" in rest:
                t = datetime.datetime.strptime(stamp.strip(), "%Y-%m-%d %H:%M:%S.%f")
                out.append(t.timestamp())
    return out


def main():
    if not os.environ.get("DISPLAY"):
        sys.exit("needs an X display: run it under xvfb-run")
    work = tempfile.mkdtemp(prefix="lectavo-bench-")
    shutil.copy(os.path.join(BUILD, "lectavo"), work)
    shutil.copy(os.path.join(BUILD, "lectavo-window"), work)
    # The marker makes the copy portable: it keeps its settings beside itself, not in the user's
    # folders, and finds its catalogue there.
    shutil.copy(os.path.join(BUILD, "lectavo-portable"), work)
    shutil.copytree(os.path.join(BUILD, "Language"), os.path.join(work, "Language"))
    program = os.path.join(work, "lectavo")
    # A private runtime folder: the hand-off socket of this copy, and of no other, is found there.
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, LECTAVO_AUDIO="null:50", QT_LOGGING_RULES="lectavo.reading.debug=true",
               QT_MESSAGE_PATTERN="%{time yyyy-MM-dd hh:mm:ss.zzz}|%{category}: %{message}",
               XDG_RUNTIME_DIR=runtime)
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=b"Hi.", check=True)
    log = os.path.join(work, "running.log")
    with open(log, "w") as f:
        running = subprocess.Popen([program], env=env, stderr=f, stdout=subprocess.DEVNULL)
    try:
        time.sleep(2.0)
        sockets = sorted(glob.glob(os.path.join(runtime, "lectavo-*.socket")), key=os.path.getmtime)
        if not sockets:
            sys.exit("the running copy did not open its socket")
        socket = sockets[-1]

        handed, exited, bare = [], [], []
        connect = os.path.join(BUILD, "oneinstance_bare_connect")
        for _ in range(N):
            before = len(log_times(log))
            t0 = time.time()
            rc = subprocess.run([program, "/CLIP"], env=env, stderr=subprocess.DEVNULL).returncode
            t1 = time.time()
            if rc != 0:
                sys.exit(f"second copy exited with {rc}")
            deadline = time.time() + 5
            while len(log_times(log)) <= before and time.time() < deadline:
                time.sleep(0.005)
            times = log_times(log)
            if len(times) <= before:
                sys.exit("the running copy never spoke the pasted text")
            handed.append((times[before] - t0) * 1000)
            exited.append((t1 - t0) * 1000)
            time.sleep(0.4)  # let the short reading end

            t0 = time.time()
            subprocess.run([connect, socket], check=True)
            bare.append((time.time() - t0) * 1000)
    finally:
        running.terminate()
        running.wait(10)
        shutil.rmtree(work, ignore_errors=True)

    med = statistics.median
    print(f"starts: {N}")
    print(f"lectavo /CLIP start -> pasted text handed to the engine: median {med(handed):.1f} ms "
          f"(min {min(handed):.1f}, max {max(handed):.1f})")
    print(f"lectavo /CLIP start -> exit of the second copy:          median {med(exited):.1f} ms")
    print(f"bare connect program start -> exit:                      median {med(bare):.1f} ms "
          f"(min {min(bare):.1f}, max {max(bare):.1f})")
    print(f"ratio (handed to engine / bare start): {med(handed) / med(bare):.2f}")


if __name__ == "__main__":
    main()
