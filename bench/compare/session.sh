# Sourced by the compare scripts: the X display, the program directory and
# the homes their runs share.
#
# compare_session OURS  checks the tools, copies the Tagwright binary OURS
#                       with its config.ini and NoName.html into $progdir,
#                       makes $homes/ours and $homes/kwrite, starts Xvfb on
#                       :$DISPLAY_NUM with openbox and exports DISPLAY; sets
#                       have_kwrite (0 when $KWRITE is not found).  All of it
#                       is removed or ended when the script exits.
# run_rounds HEADER FILE...  for each file an untimed warm-up run of each
#                       program, then $ROUNDS rounds of ours, then KWrite:
#                       `run PROG FILE ROUND` (the script's own) prints the
#                       figures of a run, separated by blanks; they go to
#                       $raw (Tab-separated, HEADER first) after the file,
#                       program and round.
# program_env PROG      sets the array envs for a run of PROG (ours or kwrite)
#                       in its home, KWrite's remembered documents, session
#                       and line length limit (KWRITE_LINE_LIMIT) seen to.

compare_session() {
    local ours=$1 sample tool
    for tool in Xvfb openbox xdotool import python3; do
        command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install xvfb openbox xdotool imagemagick python3)" >&2; exit 2; }
    done
    [ -x "$ours" ] || { echo "no Tagwright binary at $ours" >&2; exit 2; }
    have_kwrite=1
    command -v "$KWRITE" >/dev/null || { have_kwrite=0; echo "note: $KWRITE not found (apt-get install kwrite); Tagwright alone" >&2; }

    # The program directory: the binary and the files it reads beside itself.
    progdir=$(mktemp -d /tmp/tagwright-prog.XXXXXX)
    cp "$ours" "$progdir/tagwright"
    for sample in config.ini NoName.html; do
        if [ -f "$(dirname "$ours")/$sample" ]; then cp "$(dirname "$ours")/$sample" "$progdir/"
        else cp "$root/editor/samples/$sample" "$progdir/"; fi
    done
    homes=$(mktemp -d /tmp/tagwright-homes.XXXXXX)
    mkdir -p "$homes/ours" "$homes/kwrite"
    session_pids=()
    trap end_session EXIT

    export DISPLAY=":$DISPLAY_NUM"
    Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
    session_pids+=($!)
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $DISPLAY (see $OUT/xvfb.log)" >&2; exit 2; }
    openbox >"$OUT/openbox.log" 2>&1 &
    session_pids+=($!)
    sleep 1
}

end_session() {
    local pid
    for pid in "${session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$progdir" "$homes"
}

program_env() {
    local h="$homes/$1"
    rm -rf "$h/.config/kwritemetainfos" "$h/.local/share/kwrite" "$h/.local/share/RecentDocuments"
    envs=(HOME="$h" XDG_CONFIG_HOME="$h/.config" XDG_CACHE_HOME="$h/.cache"
          XDG_DATA_HOME="$h/.local/share" XDG_RUNTIME_DIR="$h/run" QT_QPA_PLATFORM=xcb)
    mkdir -p "$h/run" && chmod 700 "$h/run"
    if [ -n "${KWRITE_LINE_LIMIT:-}" ] && [ -f "$h/.config/kwriterc" ]; then
        sed -i "s/^Line Length Limit=.*/Line Length Limit=$KWRITE_LINE_LIMIT/" "$h/.config/kwriterc"
    fi
}

run_rounds() {
    local header=$1 file name prog round line
    shift
    local programs=(ours)
    [ "$have_kwrite" = 1 ] && programs+=(kwrite)
    printf 'file\tprogram\tround\t%s\n' "$header" >"$raw"
    for file in "$@"; do
        name=$(basename "$file")
        for prog in "${programs[@]}"; do run "$prog" "$file" 0 >/dev/null || true; done   # warm-up, untimed
        for round in $(seq "$ROUNDS"); do
            for prog in "${programs[@]}"; do
                if line=$(run "$prog" "$file" "$round"); then
                    printf '%s\t%s\t%s\t%s\n' "$name" "$prog" "$round" "${line// /$'\t'}" >>"$raw"
                    echo "$name $prog round $round: $line (load $(cut -d' ' -f1 /proc/loadavg))" >&2
                else
                    printf '%s\t%s\t%s\tfailed\n' "$name" "$prog" "$round" >>"$raw"
                    echo "$name $prog round $round: failed (see $OUT/$prog.log)" >&2
                fi
            done
        done
    done
}
