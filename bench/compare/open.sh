#!/usr/bin/env bash
# Opens big files in Tagwright and in KWrite, each in
# a process of its own on an X display of its own (Xvfb + openbox), and
# prints the medians of "open until painted" and peak memory per program and
# file as a Markdown table.
#
#   bench/compare/open.sh [TAGWRIGHT_BINARY [FILE...]]
#
# TAGWRIGHT_BINARY  default build-rel/bin/tagwright; its config.ini and
#                   NoName.html are taken from beside it (or editor/samples)
#                   into a temporary program directory.
# FILE...           default: lines-20mb.html and lines-200mb.html, made by
#                   make_files.py in $OUT/files when missing.
# Environment:
#   ROUNDS=5        rounds per file; a round runs Tagwright, then KWrite.
#   KWRITE=kwrite   KWrite's command; left out with a note when not found.
#   DISPLAY_NUM=71  the Xvfb display to start (1280x1024x24).
#   OUT=/tmp/tagwright-open-compare   files, screenshots, raw figures.
#   QUIET_MS=500    CPU quiet time that ends a measurement.
#   TIMEOUT=600     seconds after which a run counts as failed.
#   KWRITE_LINE_LIMIT=N  KWrite's "Line Length Limit" (its own default is
#                   10,000: longer lines are cut into lines of that length and
#                   the document is opened read-only).
#
# Every run starts a new process with a clean HOME of its own kind: one per
# program, made once by an untimed warm-up run of that program (font and KDE
# caches), from which KWrite's remembered documents and session are removed
# before each run.  Each file is read once before its rounds, so both
# programs find it in the page cache.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
ours=${1:-$root/build-rel/bin/tagwright}
shift || true
ROUNDS=${ROUNDS:-5}
KWRITE=${KWRITE:-kwrite}
DISPLAY_NUM=${DISPLAY_NUM:-71}
OUT=${OUT:-/tmp/tagwright-open-compare}
QUIET_MS=${QUIET_MS:-500}
TIMEOUT=${TIMEOUT:-600}

for tool in Xvfb openbox xdotool import python3; do
    command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install xvfb openbox xdotool imagemagick python3)" >&2; exit 2; }
done
[ -x "$ours" ] || { echo "no Tagwright binary at $ours" >&2; exit 2; }
have_kwrite=1
command -v "$KWRITE" >/dev/null || { have_kwrite=0; echo "note: $KWRITE not found (apt-get install kwrite); Tagwright alone" >&2; }

mkdir -p "$OUT/shots"
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
    files=("$OUT/files/lines-20mb.html" "$OUT/files/lines-200mb.html")
    for f in "${files[@]}"; do
        [ -f "$f" ] || { echo "making the files in $OUT/files" >&2; python3 "$here/make_files.py" "$OUT/files" 20 200; break; }
    done
fi

# The program directory: the binary and the files it reads beside itself.
progdir=$(mktemp -d /tmp/tagwright-prog.XXXXXX)
cp "$ours" "$progdir/tagwright"
for sample in config.ini NoName.html; do
    if [ -f "$(dirname "$ours")/$sample" ]; then cp "$(dirname "$ours")/$sample" "$progdir/"
    else cp "$root/editor/samples/$sample" "$progdir/"; fi
done
homes=$(mktemp -d /tmp/tagwright-homes.XXXXXX)
mkdir -p "$homes/ours" "$homes/kwrite"

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$progdir" "$homes"
}
trap cleanup EXIT

export DISPLAY=":$DISPLAY_NUM"
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $DISPLAY (see $OUT/xvfb.log)" >&2; exit 2; }
openbox >"$OUT/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# run PROGRAM FILE [SHOT]: prints "painted_s window_s cpu_s hwm_kb"
run() {
    local prog=$1 file=$2 shot=${3:-} h="$homes/$1"
    local args=(--quiet-ms "$QUIET_MS" --timeout "$TIMEOUT")
    [ -n "$shot" ] && args+=(--shot "$shot")
    rm -rf "$h/.config/kwritemetainfos" "$h/.local/share/kwrite" "$h/.local/share/RecentDocuments"
    local envs=(HOME="$h" XDG_CONFIG_HOME="$h/.config" XDG_CACHE_HOME="$h/.cache"
                XDG_DATA_HOME="$h/.local/share" XDG_RUNTIME_DIR="$h/run" QT_QPA_PLATFORM=xcb)
    mkdir -p "$h/run" && chmod 700 "$h/run"
    if [ -n "${KWRITE_LINE_LIMIT:-}" ] && [ -f "$h/.config/kwriterc" ]; then
        sed -i "s/^Line Length Limit=.*/Line Length Limit=$KWRITE_LINE_LIMIT/" "$h/.config/kwriterc"
    fi
    if [ "$prog" = ours ]; then
        env "${envs[@]}" python3 "$here/open_until_painted.py" "${args[@]}" -- "$progdir/tagwright" "$file" 2>>"$OUT/ours.log"
    else
        env "${envs[@]}" python3 "$here/open_until_painted.py" "${args[@]}" -- "$KWRITE" "$file" 2>>"$OUT/kwrite.log"
    fi
}

programs=(ours)
[ $have_kwrite = 1 ] && programs+=(kwrite)
raw="$OUT/raw.tsv"
printf 'file\tprogram\tround\tpainted_s\twindow_s\tcpu_s\thwm_kb\n' >"$raw"

for file in "${files[@]}"; do
    name=$(basename "$file")
    cat "$file" >/dev/null
    for prog in "${programs[@]}"; do run "$prog" "$file" >/dev/null || true; done   # warm-up, untimed
    for round in $(seq "$ROUNDS"); do
        for prog in "${programs[@]}"; do
            shot=
            [ "$round" = 1 ] && shot="$OUT/shots/$prog-${name%.html}.png"
            if line=$(run "$prog" "$file" "$shot"); then
                printf '%s\t%s\t%s\t%s\n' "$name" "$prog" "$round" "${line// /$'\t'}" >>"$raw"
                echo "$name $prog round $round: $line" >&2
            else
                printf '%s\t%s\t%s\tfailed\n' "$name" "$prog" "$round" >>"$raw"
                echo "$name $prog round $round: failed (see $OUT/$prog.log)" >&2
            fi
        done
    done
done

python3 - "$raw" "$ROUNDS" "${files[@]}" <<'PY'
import os, statistics, sys
raw, rounds, files = sys.argv[1], sys.argv[2], sys.argv[3:]
rows = [l.rstrip("\n").split("\t") for l in open(raw)][1:]
names = {"ours": "Tagwright", "kwrite": "KWrite"}
print("\n| file | program | open until painted, s | CPU, s | peak memory, MB | bytes per byte | failed |")
print("|---|---|---|---|---|---|---|")
for path in files:
    f = os.path.basename(path)
    size = os.path.getsize(path)
    for prog in ("ours", "kwrite"):
        ok = [r for r in rows if r[0] == f and r[1] == prog and r[3] != "failed"]
        bad = sum(1 for r in rows if r[0] == f and r[1] == prog and r[3] == "failed")
        if not ok and not bad:
            continue
        if not ok:
            print("| %s | %s | | | | | %d |" % (f, names[prog], bad))
            continue
        med = lambda i: statistics.median(float(r[i]) for r in ok)
        hwm = med(6) * 1024
        print("| %s (%.0f MB) | %s | %.2f | %.2f | %.0f | %.1f | %s |" % (
            f, size / 1e6, names[prog], med(3), med(5), hwm / 1e6, hwm / size, bad or ""))
print("\nMedians of %s rounds; raw figures in %s." % (rounds, raw))
PY
