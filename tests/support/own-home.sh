#!/usr/bin/env bash
# own-home.sh COMMAND...: runs COMMAND with a home and XDG directories of its
# own, made fresh for this run and removed after it, so that no test reads
# or writes the real user's settings, caches or state.
set -euo pipefail
home=$(mktemp -d "${TMPDIR:-/tmp}/kit-test-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config" "$home/.cache" "$home/.local/share" "$home/.local/state" "$home/runtime"
chmod 700 "$home" "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home/runtime"
unset XDG_CONFIG_DIRS XDG_DATA_DIRS
"$@"
