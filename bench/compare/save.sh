#!/usr/bin/env bash
# One key and Save on big files in Tagwright and in KWrite, each in a process
# of its own on an X display of its own (Xvfb + openbox): the time from the
# key until the saved file (for Tagwright also its backup copy "~NAME") is
# on disk with the new text, as a Markdown table of medians.
#
#   bench/compare/save.sh [TAGWRIGHT_BINARY [FILE...]]
#
# TAGWRIGHT_BINARY  default build-rel/bin/tagwright (see open.sh).
# FILE...           default: lines-crlf-20mb.html and lines-crlf-200mb.html
#                   (CR LF line ends, which both programs keep), made by
#                   make_files.py in $OUT/files when missing.
# Environment:
#   ROUNDS=3        rounds per file; a round runs Tagwright, then KWrite.
#   KWRITE=kwrite   KWrite's command; when missing, installed with apt-get
#                   (INSTALL_KWRITE=0: left out with a note instead).
#   DISPLAY_NUM=72  the Xvfb display to start.
#   OUT=/tmp/tagwright-save-compare   files, copies saved, raw figures.
#   QUIET_MS=500, TIMEOUT=600   as in open.sh.
#
# Each run saves a fresh copy of the file (made and synced before the program
# starts, so no writeback of it is left to disturb the save) in $OUT/work,
# with no backup copy beside it.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
ours=${1:-$root/build-rel/bin/tagwright}
shift || true
ROUNDS=${ROUNDS:-3}
KWRITE=${KWRITE:-kwrite}
DISPLAY_NUM=${DISPLAY_NUM:-72}
OUT=${OUT:-/tmp/tagwright-save-compare}
QUIET_MS=${QUIET_MS:-500}
TIMEOUT=${TIMEOUT:-600}

if ! command -v "$KWRITE" >/dev/null && [ "${INSTALL_KWRITE:-1}" = 1 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends kwrite >&2
fi

mkdir -p "$OUT/work"
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
    files=("$OUT/files/lines-crlf-20mb.html" "$OUT/files/lines-crlf-200mb.html")
    for f in "${files[@]}"; do
        [ -f "$f" ] || { echo "making the files in $OUT/files" >&2; python3 "$here/make_files.py" --crlf "$OUT/files" 20 200; break; }
    done
fi

. "$here/session.sh"
compare_session "$ours"

# run PROGRAM FILE ROUND: prints "saved_s backup_s cpu_s"
run() {
    local prog=$1 name work
    name=$(basename "$2")
    work="$OUT/work/$name"
    rm -f "$OUT/work/"* "$OUT/work/".??* 2>/dev/null || true
    cp "$2" "$work"
    sync "$work"
    program_env "$prog"
    local args=(--quiet-ms "$QUIET_MS" --timeout "$TIMEOUT")
    if [ "$prog" = ours ]; then
        env "${envs[@]}" python3 "$here/save_until_durable.py" "${args[@]}" --also "~$name" "$work" -- "$progdir/tagwright" 2>>"$OUT/ours.log"
    else
        env "${envs[@]}" python3 "$here/save_until_durable.py" "${args[@]}" "$work" -- "$KWRITE" 2>>"$OUT/kwrite.log"
    fi
}

raw="$OUT/raw.tsv"
run_rounds $'saved_s\tbackup_s\tcpu_s' "${files[@]}"
rm -f "$OUT/work/"* "$OUT/work/".??* 2>/dev/null || true

python3 "$here/table.py" save "$raw" "$ROUNDS" "${files[@]}"
