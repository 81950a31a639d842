#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A burst of starts against one running window.

The real program (the launcher and the window program, the shipped catalogue, espeak-ng with a
silent sound output, the offscreen platform) is started once; then STARTS more starts of it are
launched evenly over SECONDS seconds, each with "/TEXT=" and a sentence of its own (MODE "text")
or with no arguments (MODE "bare"). Every later start must end as a hand-off (exit 0) or as a
failure that says so on standard error (exit not 0); none may open a window of its own.

Prints the hand-offs, the failures, the windows (starts that showed a window, or were still
running after the longest wait a start may take), the median and slowest start, and whether the
running copy lived through it. Exits 1 when a second window opened, a failure said nothing, or
the running copy died.

    scripts/bench.sh stress/burst_starts.py [STARTS] [SECONDS] [MODE]
        (defaults: 1000, 10, text; the build folder is LECTAVO_BUILD_DIR, default build/)

Needs lectavo and lectavo-window built (cmake --build build --target lectavo).
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

STARTS = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
MODE = sys.argv[3] if len(sys.argv) > 3 else "text"
BUILD = os.path.abspath(os.environ.get("LECTAVO_BUILD_DIR")
                        or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build"))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# A start waits at most about 20 s for the running copy; with its own start-up, 45 s is plenty.
LONGEST_START = 45.0


class Start:
    """One later start: its process, its standard error file and its times."""

    def __init__(self, pid, err, began):
        self.pid, self.err, self.began = pid, err, began
        self.ended = self.code = None

    def poll(self):
        """True once the process has ended (its exit code is then in code)."""
        if self.code is None and self.pid:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.ended = time.monotonic()
                self.code = os.waitstatus_to_exitcode(status)
        return self.code is not None


def main():
    for name in ("lectavo", "lectavo-window"):
        if not os.access(os.path.join(BUILD, name), os.X_OK):
            sys.exit(f"build {name} first")
    work = tempfile.mkdtemp(prefix="lectavo-burst-")
    prog = os.path.join(work, "prog")
    os.makedirs(os.path.join(prog, "Language"))
    for name in ("lectavo", "lectavo-window", "lectavo-portable"):
        shutil.copy(os.path.join(BUILD, name), prog)
    shipped = os.path.join(ROOT, "data", "Language")
    for name in os.listdir(shipped):
        shutil.copy(os.path.join(shipped, name), os.path.join(prog, "Language"))
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    os.chmod(runtime, 0o700)
    # Own user folders, so the hand-offs reach this window and no other copy of the program.
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_DATA_HOME=os.path.join(work, "data"), XDG_CACHE_HOME=os.path.join(work, "cache"),
               XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="offscreen", LECTAVO_AUDIO="null",
               LECTAVO_REPORT_SHOWN="1")
    program = os.path.join(prog, "lectavo")
    out = os.path.join(work, "out")
    os.makedirs(out)

    running_err = open(os.path.join(work, "running.err"), "w+")
    running = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=running_err)
    later = []
    try:
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            running_err.seek(0)
            if any(line.startswith("shown ") for line in running_err):
                break
            time.sleep(0.1)
        else:
            sys.exit("the running copy did not show its window")

        began = time.monotonic()
        for i in range(STARTS):
            due = began + i * SECONDS / STARTS
            while True:
                for start in later:
                    start.poll()
                now = time.monotonic()
                if due <= now:
                    break
                time.sleep(min(due - now, 0.005))
            args = [program] if MODE == "bare" else [program, f"/TEXT=Burst sentence number {i}."]
            err = os.path.join(out, f"{i}.err")
            # posix_spawn: a fork of this interpreter for each start would be slower than the
            # starts themselves.
            pid = os.posix_spawn(program, args, env, file_actions=[
                (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
                (os.POSIX_SPAWN_OPEN, 2, err, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)])
            later.append(Start(pid, err, time.monotonic()))
        launched = time.monotonic() - began

        took = [None] * STARTS
        end = time.monotonic() + LONGEST_START
        pending = set(range(STARTS))
        while pending and time.monotonic() < end:
            for i in list(pending):
                start = later[i]
                if start.poll():
                    took[i] = start.ended - start.began
                    pending.discard(i)
            time.sleep(0.02)

        handed = failed = silent = windows = 0
        first_message = ""
        for i, start in enumerate(later):
            with open(start.err, errors="replace") as f:
                text = f.read()
            shown = any(line.startswith("shown ") for line in text.splitlines())
            if i in pending or shown:
                windows += 1
            elif start.code == 0:
                handed += 1
            else:
                failed += 1
                if text.strip():
                    first_message = first_message or text.strip().splitlines()[0]
                else:
                    silent += 1
        alive = running.poll() is None
        times = [t for t in took if t is not None]
        print(f"starts: {STARTS} launched over {launched:.1f} s ({MODE})")
        print(f"handed off: {handed}")
        print(f"failed with a message: {failed - silent}")
        print(f"failed without a message: {silent}")
        print(f"windows of their own: {windows}")
        if times:
            print(f"start to exit: median {statistics.median(times) * 1000:.0f} ms, "
                  f"slowest {max(times) * 1000:.0f} ms")
        print(f"running copy alive: {'yes' if alive else 'no'}")
        if first_message:
            print(f"first failure message: {first_message}")
        return 0 if windows == 0 and silent == 0 and alive else 1
    finally:
        # Only the processes this script started, by their handles.
        for start in later:
            if not start.poll():
                os.kill(start.pid, 9)
                os.waitpid(start.pid, 0)
        running.terminate()
        try:
            running.wait(15)
        except subprocess.TimeoutExpired:
            running.kill()
            running.wait()
        running_err.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
