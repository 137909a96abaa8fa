#!/usr/bin/env python3
"""Opens a file in a program, types one key and saves, and reports when the
saved files are on disk with the new content.

    save_until_durable.py [--also NAME] [--quiet-ms 500] [--timeout 600] FILE -- COMMAND...

COMMAND is started and left to open FILE until its window is visible and its
CPU time has been quiet for --quiet-ms (see open_until_painted.py).  Its
window is then activated, and after another quiet spell the clock starts
just before one xdotool call types "x" and Ctrl+S.  The files watched are
FILE and, with --also, NAME in the same folder (the backup copy).  At each
event of the folder (inotify: a file closed after writing, or renamed to
that name) a file not yet saved is looked at: once it holds exactly one byte
more than FILE had before, its first byte "x" and the rest as before (the
key goes in at the start of the text, where a new window puts the caret),
it is synced with fsync and counts as saved when that returns.  A program
that syncs its file before the file takes its name leaves that fsync
nothing to do; one that writes in place without a sync is given the sync
it skipped.  The program's CPU time is read from the key until it is quiet
again.

Prints one line: saved_s also_s cpu_s  (also_s is "-" without --also).
Exits 1 if the process died, the timeout passed or a file did not end as
expected.
"""
import argparse
import ctypes
import os
import select
import subprocess
import sys
import time

from open_until_painted import cpu_seconds, start, stop, wait_until_quiet

IN_CLOSE_WRITE = 0x008
IN_MOVED_TO = 0x080


class FolderEvents:
    """inotify on one folder: files closed after writing and renamed in."""

    def __init__(self, folder):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or self.libc.inotify_add_watch(self.fd, os.fsencode(folder),
                                                      IN_CLOSE_WRITE | IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "inotify")

    def wait(self, seconds):
        """Waits for events; True when some came (they are read and dropped)."""
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return False
        try:
            while os.read(self.fd, 65536):
                pass
        except BlockingIOError:
            pass
        return True

    def close(self):
        os.close(self.fd)


def saved(path, size, head):
    """Whether the file holds the old text with "x" before it; if so, it is
    synced (fsync) before this returns."""
    try:
        with open(path, "rb") as f:
            if os.fstat(f.fileno()).st_size != size + 1 or f.read(1 + len(head)) != b"x" + head:
                return False
            os.fsync(f.fileno())
            return True
    except OSError:
        return False


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--also")
    ap.add_argument("--quiet-ms", type=float, default=500)
    ap.add_argument("--timeout", type=float, default=600)
    ap.add_argument("file")
    ap.add_argument("command", nargs="+")
    a = ap.parse_args()

    folder = os.path.dirname(os.path.abspath(a.file))
    size = os.path.getsize(a.file)
    with open(a.file, "rb") as f:
        head = f.read(4096)
    watched = [os.path.abspath(a.file)] + ([os.path.join(folder, a.also)] if a.also else [])

    begin = time.monotonic()
    proc, watcher = start(a.command + [a.file])
    result = None
    events = FolderEvents(folder)
    try:
        if not wait_until_quiet(proc, a.quiet_ms, a.timeout, begin, watcher):
            return 1
        window = watcher.stdout.read().split()[0].decode()
        subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False)
        if not wait_until_quiet(proc, a.quiet_ms, a.timeout, time.monotonic()):
            return 1
        events.wait(0)
        cpu0 = cpu_seconds(proc.pid)
        t0 = time.monotonic()
        subprocess.run(["xdotool", "key", "--delay", "1", "x", "ctrl+s"], check=True)
        done = {}
        while len(done) < len(watched) and time.monotonic() - t0 < a.timeout:
            if events.wait(0.25):
                for path in watched:
                    if path not in done and saved(path, size, head):
                        done[path] = time.monotonic() - t0
            now = time.monotonic()
            if proc.poll() is not None:
                break
        if len(done) < len(watched):
            print("not saved as expected: %s" % [p for p in watched if p not in done], file=sys.stderr)
            return 1
        quiet = wait_until_quiet(proc, a.quiet_ms, a.timeout, now)
        if not quiet:
            return 1
        result = (done[watched[0]], done[watched[1]] if a.also else None, quiet[2] - cpu0)
    finally:
        events.close()
        stop(proc, watcher)
    print("%.3f %s %.3f" % (result[0], "-" if result[1] is None else "%.3f" % result[1], result[2]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
