#!/usr/bin/env python3
"""Starts one program and reports when it has opened its file and painted it.

    open_until_painted.py [--shot PNG] [--quiet-ms 500] [--timeout 600] -- COMMAND...

The clock starts just before the process is created.  The process's CPU time
(utime + stime of /proc/PID/stat, every thread) is read every 20 ms.  Once a
visible window of the process exists (xdotool search --sync --onlyvisible
--pid) and the CPU time has not moved for --quiet-ms, the program counts as
painted at the last moment its CPU time moved.  Peak memory is VmHWM of
/proc/PID/status at that point.  Then the screen is captured if asked
(ImageMagick's import) and the process group is ended with SIGTERM (SIGKILL
after 5 s).

Prints one line: painted_s window_s cpu_s hwm_kb  (window_s is when xdotool
saw the window; it polls twice a second, so it is a gate, not a figure).
Exits 1 if the process died or the timeout passed.
"""
import argparse
import os
import signal
import subprocess
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # fields[0] is the state (field 3); utime and stime are fields 14 and 15.
    return (int(fields[11]) + int(fields[12])) / TICK


def hwm_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def end_group(proc):
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()


def wait_until_quiet(proc, quiet_ms, timeout, start, watcher=None):
    """Polls the process until it has a window (when `watcher` is given: an
    xdotool search that exits 0 once it has seen one) and its CPU time has not
    moved for quiet_ms.  Returns (last_move, window_at, cpu) as monotonic
    times and seconds, or None when the process ended or the timeout passed."""
    window_at = None if watcher else start
    last_cpu = cpu_seconds(proc.pid)
    last_move = start
    while True:
        time.sleep(0.02)
        now = time.monotonic()
        if proc.poll() is not None:
            print("process ended (status %s) before it was quiet" % proc.returncode, file=sys.stderr)
            return None
        if now - start > timeout:
            print("timeout after %.0f s" % timeout, file=sys.stderr)
            return None
        cpu = cpu_seconds(proc.pid)
        if cpu != last_cpu:
            last_cpu, last_move = cpu, now
        if window_at is None and watcher.poll() == 0:
            window_at = now
        if window_at is not None and now - last_move >= quiet_ms / 1000:
            return last_move, window_at, last_cpu


def start(command):
    """Starts the program in a session of its own and an xdotool search that
    ends when the program's window is visible."""
    proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=sys.stderr, start_new_session=True)
    watcher = subprocess.Popen(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(proc.pid)],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return proc, watcher


def stop(proc, watcher):
    if watcher.poll() is None:
        watcher.kill()
    watcher.wait()
    end_group(proc)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--shot")
    ap.add_argument("--quiet-ms", type=float, default=500)
    ap.add_argument("--timeout", type=float, default=600)
    ap.add_argument("command", nargs="+")
    a = ap.parse_args()

    begin = time.monotonic()
    proc, watcher = start(a.command)
    result = None
    try:
        quiet = wait_until_quiet(proc, a.quiet_ms, a.timeout, begin, watcher)
        if quiet:
            last_move, window_at, cpu = quiet
            result = (last_move - begin, window_at - begin, cpu, hwm_kb(proc.pid))
        if result and a.shot:
            subprocess.run(["import", "-window", "root", a.shot], check=False)
    finally:
        stop(proc, watcher)
    if not result:
        return 1
    print("%.3f %.3f %.2f %d" % result)
    return 0


if __name__ == "__main__":
    sys.exit(main())
