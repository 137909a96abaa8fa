#!/usr/bin/env python3
"""Prints the medians of a compare script's raw figures as a Markdown table.

    table.py open|save RAW ROUNDS FILE...

RAW is the Tab-separated file of run_rounds (session.sh): file, program,
round, then the figures of open.sh (painted_s window_s cpu_s hwm_kb) or of
save.sh (saved_s backup_s cpu_s), or "failed".
"""
import os
import statistics
import sys

NAMES = {"ours": "Tagwright", "kwrite": "KWrite"}


def open_cells(ok, size):
    med = lambda i: statistics.median(float(r[i]) for r in ok)
    hwm = med(6) * 1024
    return ["%.2f" % med(3), "%.2f" % med(5), "%.0f" % (hwm / 1e6), "%.1f" % (hwm / size)]


def save_cells(ok, size):
    med = lambda i: statistics.median(float(r[i]) for r in ok)
    saved = [float(r[3]) for r in ok]
    backup = "%.3f" % med(4) if ok[0][4] != "-" else ""
    return ["%.3f" % med(3), "%.3f to %.3f" % (min(saved), max(saved)), backup, "%.3f" % med(5)]


KINDS = {
    "open": (["open until painted, s", "CPU, s", "peak memory, MB", "bytes per byte"], open_cells),
    "save": (["key + Save until the file is durable, s", "its range", "its backup copy, s", "CPU, s"], save_cells),
}


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in KINDS:
        sys.exit(__doc__)
    titles, cells = KINDS[sys.argv[1]]
    raw, rounds, files = sys.argv[2], sys.argv[3], sys.argv[4:]
    rows = [line.rstrip("\n").split("\t") for line in open(raw)][1:]
    print("\n| file | program | %s | failed |" % " | ".join(titles))
    print("|---|---|%s---|" % ("---|" * len(titles)))
    for path in files:
        f = os.path.basename(path)
        size = os.path.getsize(path)
        for prog in ("ours", "kwrite"):
            ok = [r for r in rows if r[0] == f and r[1] == prog and r[3] != "failed"]
            bad = sum(1 for r in rows if r[0] == f and r[1] == prog and r[3] == "failed")
            if not ok and not bad:
                continue
            figures = cells(ok, size) if ok else [""] * len(titles)
            print("| %s (%.0f MB) | %s | %s | %s |" % (f, size / 1e6, NAMES[prog], " | ".join(figures), bad or ""))
    print("\nMedians of %s rounds; raw figures in %s." % (rounds, raw))


if __name__ == "__main__":
    main()
