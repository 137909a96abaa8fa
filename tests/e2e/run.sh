#!/usr/bin/env bash
# End-to-end test: drives a real program of the kit in its own X display
# with xdotool, as a person would, and checks the files it leaves on disk.
#
#   run.sh PROGRAM --bin BINDIR --out OUTDIR [--desktop SETUP] [SCENARIO...]
#
# PROGRAM names tests/e2e/PROGRAM.sh, which defines the scenario functions
# and the array PROGRAM_scenarios; without SCENARIO arguments all of them
# run. SETUP (desktops.sh: dejavu, noto, noto-scaled; default noto) picks
# the fonts and the scale factor the programs see. Each run starts its own Xvfb, window manager and program instances and
# ends them all on exit, whatever the outcome. Screenshots, logs and the
# files of each scenario stay in OUTDIR/SETUP (work-PROGRAM) for a look.
# Exit code 77 means a needed tool is missing (CTest reports a skip).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd -P)
program=${1:?usage: run.sh PROGRAM --bin BINDIR --out OUTDIR [SCENARIO...]}
shift
bindir=""
E2E_OUT=""
desktop=noto
while [ $# -gt 0 ]; do
    case "$1" in
        --bin) bindir=$2; shift 2 ;;
        --out) E2E_OUT=$2; shift 2 ;;
        --desktop) desktop=$2; shift 2 ;;
        --) shift; break ;;
        -*) echo "run.sh: unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
if [ -z "$bindir" ] || [ -z "$E2E_OUT" ]; then
    echo "run.sh: --bin and --out are needed" >&2
    exit 2
fi
[ -f "$here/$program.sh" ] || { echo "run.sh: no scenarios for $program" >&2; exit 2; }

missing=()
for tool in Xvfb openbox xdotool xprop xwininfo setxkbmap xkbcomp import convert iconv cmp fc-match; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "e2e: SKIPPED, missing: ${missing[*]} (scripts/install-deps installs them)" >&2
    exit 77
fi

# shellcheck source=xsession.sh
. "$here/xsession.sh"
# shellcheck source=checks.sh
. "$here/checks.sh"
# shellcheck source=desktops.sh
. "$here/desktops.sh"
# shellcheck source=/dev/null
. "$here/$program.sh"

mkdir -p "$E2E_OUT/$desktop"
E2E_OUT=$(cd "$E2E_OUT/$desktop" && pwd -P)
# shellcheck disable=SC2034 # used by the scenario files
E2E_BIN=$(cd "$bindir" && pwd -P)
E2E_WORK="$E2E_OUT/work-$program"
rm -rf "$E2E_WORK"
mkdir -p "$E2E_WORK/home" "$E2E_WORK/runtime"
chmod 700 "$E2E_WORK/runtime" "$E2E_WORK/home"
E2E_PROGRAM=$program # names the failure screenshot (xsession.sh)
rm -f "$E2E_OUT/failure-$program.png"

trap stop_all EXIT
trap 'exit 130' INT TERM

# What every program started from here sees: the real X display instead of
# the test suite's offscreen platform, a home of its own, and the stand-in
# xdg-open first on PATH.
export QT_QPA_PLATFORM=xcb
export HOME="$E2E_WORK/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
export XDG_STATE_HOME="$HOME/.local/state"
export XDG_RUNTIME_DIR="$E2E_WORK/runtime"
export PATH="$here/bin:$PATH"
export E2E_OPEN_LOG="$E2E_WORK/xdg-open.log"
export LC_ALL=C.UTF-8
export NO_AT_BRIDGE=1 QT_ACCESSIBILITY=0
unset XAUTHORITY SESSION_MANAGER

use_desktop "$desktop" "$E2E_WORK"
start_display "$E2E_WORK"

scenarios_var="${program}_scenarios[@]"
selected=("$@")
[ ${#selected[@]} -gt 0 ] || selected=("${!scenarios_var}")
for scenario in "${selected[@]}"; do
    declare -F "$scenario" >/dev/null || fail "no scenario $scenario"
    log "--- $scenario"
    E2E_SCENARIO_DIR="$E2E_WORK/$scenario"
    mkdir -p "$E2E_SCENARIO_DIR"
    "$scenario" "$E2E_SCENARIO_DIR"
    log "ok $scenario"
done
log "all ${#selected[@]} scenarios of $program passed"
