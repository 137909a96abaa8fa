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

mkdir -p "$OUT/shots"
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
    files=("$OUT/files/lines-20mb.html" "$OUT/files/lines-200mb.html")
    for f in "${files[@]}"; do
        [ -f "$f" ] || { echo "making the files in $OUT/files" >&2; python3 "$here/make_files.py" "$OUT/files" 20 200; break; }
    done
fi

. "$here/session.sh"
compare_session "$ours"

# run PROGRAM FILE ROUND: prints "painted_s window_s cpu_s hwm_kb"; the
# screen of round 1 is kept.
run() {
    local prog=$1 file=$2 name
    name=$(basename "$file")
    local args=(--quiet-ms "$QUIET_MS" --timeout "$TIMEOUT")
    [ "$3" = 1 ] && args+=(--shot "$OUT/shots/$prog-${name%.html}.png")
    program_env "$prog"
    cat "$file" >/dev/null   # in the page cache for both programs
    if [ "$prog" = ours ]; then
        env "${envs[@]}" python3 "$here/open_until_painted.py" "${args[@]}" -- "$progdir/tagwright" "$file" 2>>"$OUT/ours.log"
    else
        env "${envs[@]}" python3 "$here/open_until_painted.py" "${args[@]}" -- "$KWRITE" "$file" 2>>"$OUT/kwrite.log"
    fi
}

raw="$OUT/raw.tsv"
run_rounds $'painted_s\twindow_s\tcpu_s\thwm_kb' "${files[@]}"

python3 "$here/table.py" open "$raw" "$ROUNDS" "${files[@]}"
