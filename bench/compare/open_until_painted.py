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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--shot")
    ap.add_argument("--quiet-ms", type=float, default=500)
    ap.add_argument("--timeout", type=float, default=600)
    ap.add_argument("command", nargs="+")
    a = ap.parse_args()

    start = time.monotonic()
    proc = subprocess.Popen(a.command, stdin=subprocess.DEVNULL, stdout=sys.stderr, start_new_session=True)
    watcher = subprocess.Popen(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(proc.pid)],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window_at = None
    last_cpu = 0.0
    last_move = start
    result = None
    try:
        while True:
            time.sleep(0.02)
            now = time.monotonic()
            if proc.poll() is not None:
                print("process ended (status %s) before it was painted" % proc.returncode, file=sys.stderr)
                break
            if now - start > a.timeout:
                print("timeout after %.0f s" % a.timeout, file=sys.stderr)
                break
            cpu = cpu_seconds(proc.pid)
            if cpu != last_cpu:
                last_cpu, last_move = cpu, now
            if window_at is None and watcher.poll() == 0:
                window_at = now
            if window_at is not None and now - last_move >= a.quiet_ms / 1000:
                result = (last_move - start, window_at - start, last_cpu, hwm_kb(proc.pid))
                break
        if result and a.shot:
            subprocess.run(["import", "-window", "root", a.shot], check=False)
    finally:
        if watcher.poll() is None:
            watcher.kill()
            watcher.wait()
        end_group(proc)
    if not result:
        return 1
    print("%.3f %.3f %.2f %d" % result)
    return 0


if __name__ == "__main__":
    sys.exit(main())
