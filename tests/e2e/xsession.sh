# Helpers for driving programs in a private X display, sourced by run.sh.
#
# start_display starts Xvfb on a display number the server picks itself,
# then openbox as the window manager and a us,ru keyboard. Everything started
# here is remembered by pid and ended by stop_all, which run.sh calls on exit.
# No helper waits without a limit.

E2E_PIDS=()          # every background process we started, oldest first
E2E_STEP_TIMEOUT=${E2E_STEP_TIMEOUT:-15}   # seconds for any one wait

log() { printf 'e2e: %s\n' "$*" >&2; }

# Ends the run with a message and a screenshot of the display, if any.
fail() {
    log "FAILED: $*"
    local f
    for f in "${E2E_SCENARIO_DIR:-/nonexistent}"/*.log; do
        [ -s "$f" ] || continue
        log "last lines of $f:"
        tail -n 20 "$f" >&2
    done
    if [ -n "${DISPLAY:-}" ] && [ -n "${E2E_OUT:-}" ]; then
        screenshot_root "$E2E_OUT/failure-${E2E_PROGRAM:-run}.png" || true
        log "screen at the failure: $E2E_OUT/failure-${E2E_PROGRAM:-run}.png"
    fi
    exit 1
}

# wait_until SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds.
wait_until() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    while ! "$@" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# Ends one process we started: TERM, then KILL after a grace period.
stop_pid() {
    local pid=$1
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
    kill -TERM "$pid" 2>/dev/null
    if ! wait_until 5 not_running "$pid"; then
        kill -KILL "$pid" 2>/dev/null
        wait_until 5 not_running "$pid" || log "process $pid does not end"
    fi
    wait "$pid" 2>/dev/null || true
    return 0
}

# True once the process is gone or only a zombie waiting to be reaped.
not_running() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 0
    case "$state" in Z*) return 0 ;; esac
    return 1
}

# Ends everything we started, newest first (programs, then openbox, then Xvfb).
stop_all() {
    set +e
    local i
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        stop_pid "${E2E_PIDS[i]}"
    done
    E2E_PIDS=()
}

# start_display WORKDIR: sets DISPLAY for this shell and its children.
start_display() {
    local work=$1
    local fdfile="$work/display-number"
    : >"$fdfile"
    # -displayfd: the server takes the first free display number and writes
    # it to that descriptor once it accepts connections.
    Xvfb -displayfd 9 -screen 0 "${E2E_SCREEN:-1024x768x24}" -nolisten tcp -noreset \
        9>"$fdfile" >"$work/xvfb.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until "$E2E_STEP_TIMEOUT" test -s "$fdfile" || fail "Xvfb did not start (see $work/xvfb.log)"
    DISPLAY=":$(head -n1 "$fdfile")"
    export DISPLAY
    log "display $DISPLAY"

    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_until "$E2E_STEP_TIMEOUT" wm_running || fail "openbox did not start (see $work/openbox.log)"

    load_keymap "$work"
}

# A US keyboard whose spare keys (the media keys) carry the Russian letters,
# all in the first layout group. xdotool then types every letter with a key
# of its own: it neither remaps a keycode for a moment nor switches the
# layout group around a key, and both of those race with the program
# reading the keyboard map, which loses or changes letters now and then.
load_keymap() {
    local work=$1 letters code=208 extra="" l
    letters="a be ve ghe de ie io zhe ze i shorti ka el em en o pe er es te u ef ha tse che sha shcha"
    letters+=" hardsign yeru softsign e yu ya"
    for l in $letters; do
        extra+=" key <I$code> { [ Cyrillic_$l, Cyrillic_${l^^} ] };"
        code=$((code + 1))
    done
    setxkbmap -layout us -print >"$work/base.xkb" || fail "setxkbmap failed"
    sed "s|^\(\s*xkb_symbols\s*{\s*include \"[^\"]*\"\)\s*};|\1$extra };|" \
        "$work/base.xkb" >"$work/keymap.xkb"
    grep -q Cyrillic_ya "$work/keymap.xkb" || fail "unexpected keymap from setxkbmap: $work/base.xkb"
    xkbcomp -w 0 "$work/keymap.xkb" "$DISPLAY" >"$work/xkbcomp.log" 2>&1 ||
        fail "xkbcomp failed (see $work/xkbcomp.log)"
}

wm_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

# The visible top-level windows of a process, one id a line.
windows_of() {
    xdotool search --onlyvisible --pid "$1" 2>/dev/null
}

# find_window PID TITLE: prints the id of PID's visible window titled TITLE.
find_window() {
    local pid=$1 title=$2 w
    for w in $(windows_of "$pid"); do
        if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$title" ]; then
            echo "$w"
            return 0
        fi
    done
    return 1
}

# wait_window PID TITLE: waits until PID shows a window titled TITLE, prints its id.
wait_window() {
    local pid=$1 title=$2 deadline=$((SECONDS + E2E_STEP_TIMEOUT))
    while ! find_window "$pid" "$title"; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for window \"$title\""
        [ "$SECONDS" -lt "$deadline" ] || fail "no window \"$title\" within ${E2E_STEP_TIMEOUT}s; windows: $(window_list "$pid")"
        sleep 0.1
    done
}

window_list() {
    local w
    for w in $(windows_of "$1"); do printf '[%s] ' "$(xdotool getwindowname "$w" 2>/dev/null)"; done
}

# wait_no_window PID TITLE: waits until PID shows no window titled TITLE.
wait_no_window() {
    wait_until "$E2E_STEP_TIMEOUT" eval "! find_window '$1' '$2' >/dev/null" ||
        fail "window \"$2\" still shown after ${E2E_STEP_TIMEOUT}s"
}

# The window that the window manager holds active (_NET_ACTIVE_WINDOW), decimal.
active_window() {
    local id
    id=$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$id" ] && printf '%d\n' "$id"
}

# The window manager holds WINDOW active and the X server sends it the keys.
is_active() {
    [ "$(active_window)" = "$1" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

# activate WINDOW: asks the window manager to activate it and waits until it is.
activate() {
    timeout 5 xdotool windowactivate "$1" >/dev/null 2>&1
    wait_until "$E2E_STEP_TIMEOUT" is_active "$1" || fail "window $1 could not be activated"
}

# The title as the window manager is given it (EWMH name, UTF-8).
wm_title() {
    xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
}

# expect_title WINDOW TEXT: the title of WINDOW, as xdotool and xprop read it.
expect_title() {
    local name
    name=$(xdotool getwindowname "$1")
    [ "$name" = "$2" ] || fail "window title is \"$name\", expected \"$2\""
    name=$(wm_title "$1")
    [ "$name" = "$2" ] || fail "_NET_WM_NAME is \"$name\", expected \"$2\""
    xprop -root _NET_CLIENT_LIST | grep -qi "$(printf '0x%x' "$1")" ||
        fail "window \"$2\" is not managed by the window manager"
}

# keys KEY...: presses keys in the active window, as xdotool names them.
keys() {
    log "keys $*"
    timeout 10 xdotool key --delay 60 "$@" || fail "xdotool key $*"
}

# type_text TEXT: types TEXT in the active window, one key at a time.
type_text() {
    timeout 60 xdotool type --delay 40 -- "$1" || fail "xdotool type failed"
}

# Gives the program time to take in what was sent before checking that
# something did NOT happen; positive checks poll with wait_until instead.
settle() {
    sleep 0.7
}

screenshot_root() {
    import -window root "$1" 2>/dev/null
}

# screenshot_window WINDOW FILE: the part of the screen that shows the
# window with its frame, windows in front of it included.
screenshot_window() {
    local info x y w h left=0 right=0 top=0 bottom=0
    info=$(xwininfo -id "$1") || fail "no window $1 to take a picture of"
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/^ *Width: *//p' <<<"$info")
    h=$(sed -n 's/^ *Height: *//p' <<<"$info")
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS |
        sed -n 's/^.* = \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\1 \2 \3 \4/p') || true
    import -window root -crop "$((w + left + right))x$((h + top + bottom))+$((x - left))+$((y - top))" \
        +repage "$2" 2>/dev/null || fail "screenshot $2 failed"
    log "screenshot $2"
}

# The dark-on-light profile of part of the screen, shrunk to one row
# (SIZE "Wx1!") or one column ("1xH!"): "index on" per pixel, where on
# is 1 when any pixel of that column or row is dark. Reads PNG from stdin.
dark_profile() {
    convert png:- -colorspace gray -negate -threshold 50% -scale "$1" -threshold 0 txt:- |
        awk -F'[,:]' -v column="$2" 'NR > 1 { print (column ? $2 : $1), ($0 ~ /#FFFFFF|white/) }'
}

# Runs of "on" in a profile, those closer than GAP merged: "first last".
runs() {
    awk -v gap="$1" '
        $2 && start < 0 { start = $1 }
        $2 { last = $1 }
        !$2 && start >= 0 && $1 - last > gap { print start, last; start = -1 }
        END { if (start >= 0) print start, last }
    ' start=-1
}

# Geometry of WINDOW on the screen: "x y width height".
window_geometry() {
    local info
    info=$(xwininfo -id "$1") || return 1
    printf '%s %s %s %s\n' \
        "$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")" \
        "$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")" \
        "$(sed -n 's/^ *Width: *//p' <<<"$info")" \
        "$(sed -n 's/^ *Height: *//p' <<<"$info")"
}

# outer_size WINDOW: "width height" of WINDOW with the frame that the window
# manager has put around it (its _NET_FRAME_EXTENTS: left, right, top, bottom).
outer_size() {
    local width height left=0 right=0 top=0 bottom=0 extents
    read -r _ _ width height < <(window_geometry "$1") || return 1
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
    [ -n "$extents" ] && read -r left right top bottom <<<"$extents"
    printf '%s %s\n' $((width + left + right)) $((height + top + bottom))
}

# near A B: A and B differ by no more than what scaling rounds away: a frame
# of an odd number of screen pixels is half a pixel of the window's own.
near() {
    local d=$(($1 - $2)) tolerance=$((2 * (${E2E_SCALE:-1} - 1)))
    [ "${d#-}" -le "$tolerance" ]
}

outer_size_is() {
    local width height
    read -r width height < <(outer_size "$1") || return 1
    near "$width" "$2" && near "$height" "$3"
}

# expect_outer_size WINDOW WIDTH HEIGHT: WINDOW comes to measure WIDTH by
# HEIGHT (at scale 1) on the screen, frame included.
expect_outer_size() {
    local width height
    width=$(scaled "$2")
    height=$(scaled "$3")
    wait_until "$E2E_STEP_TIMEOUT" outer_size_is "$1" "$width" "$height" ||
        fail "the window measures $(outer_size "$1") with its frame, expected $width $height"
}

# scaled N: N pixels of a window at scale 1, on the screen of this set-up.
scaled() {
    echo $(($1 * ${E2E_SCALE:-1}))
}

# text_rows WINDOW HEIGHT: the rows of text in the top HEIGHT pixels (at
# scale 1) of WINDOW, top to bottom, as "y height" (the menu bar's captions
# first, then a toolbar's).
text_rows() {
    local x0 y0 width _ height
    height=$(scaled "$2")
    read -r x0 y0 width _ < <(window_geometry "$1") || fail "no window $1"
    import -window root -crop "${width}x${height}+${x0}+${y0}" +repage png:- 2>/dev/null |
        dark_profile "1x${height}!" 1 | runs "$(scaled 3)" | awk '{ print $1, $2 - $1 + 1 }'
}

# caption_centres WINDOW Y HEIGHT: the captions of a row of buttons (a menu
# bar, a toolbar) that lies in the strip Y..Y+HEIGHT of WINDOW, as a person
# finds them by eye: prints the x of each caption's middle, left to right,
# in window coordinates. Letters closer than 10 pixels (at scale 1) make
# one caption.
# Dark text on a light bar: a column holds text when any pixel of it is dark.
caption_centres() {
    local x0 y0 width _
    read -r x0 y0 width _ < <(window_geometry "$1") || fail "no window $1"
    import -window root -crop "${width}x${3}+${x0}+$((y0 + $2))" +repage png:- 2>/dev/null |
        dark_profile "${width}x1!" 0 | runs "$(scaled 10)" | awk '{ print int(($1 + $2) / 2) }'
}

# find_captions WINDOW HEIGHT ROW N: sets CAPTION_Y and CAPTION_H to the
# ROW-th row of captions in the top HEIGHT pixels (at scale 1) of WINDOW and
# CAPTION_XS to the middles of its captions, when that row shows at least N
# captions; otherwise says why in CAPTION_ERROR and fails.
find_captions() {
    local rows
    mapfile -t rows < <(text_rows "$1" "$2")
    if [ "${#rows[@]}" -lt "$3" ]; then
        CAPTION_ERROR="found ${#rows[@]} rows of captions, expected at least $3"
        return 1
    fi
    read -r CAPTION_Y CAPTION_H <<<"${rows[$3 - 1]}"
    mapfile -t CAPTION_XS < <(caption_centres "$1" "$CAPTION_Y" "$CAPTION_H")
    if [ "${#CAPTION_XS[@]}" -lt "$4" ]; then
        CAPTION_ERROR="row $3 shows ${#CAPTION_XS[@]} captions, expected at least $4"
        return 1
    fi
}

# wait_captions WINDOW HEIGHT ROW N: find_captions, giving a window that has
# just been mapped or changed its page the time to paint them.
wait_captions() {
    wait_until "$E2E_STEP_TIMEOUT" find_captions "$@" || fail "$CAPTION_ERROR"
}

# click WINDOW X Y: a left click at X, Y of WINDOW.
click() {
    log "click $2,$3"
    timeout 10 xdotool mousemove --window "$1" "$2" "$3" click 1 || fail "xdotool click failed"
}

# A visible pop-up menu of process PID (a drop-down or a sub-menu).
popup_of() {
    local w
    for w in $(windows_of "$1"); do
        if xprop -id "$w" _NET_WM_WINDOW_TYPE | grep -qE 'DROPDOWN_MENU|POPUP_MENU'; then
            echo "$w"
            return 0
        fi
    done
    return 1
}

wait_popup() {
    wait_until "$E2E_STEP_TIMEOUT" popup_of "$1" >/dev/null || fail "no menu dropped down"
}

wait_no_popup() {
    wait_until "$E2E_STEP_TIMEOUT" eval "! popup_of '$1' >/dev/null" || fail "a menu is still open"
}

# start_program DIR TITLE COMMAND...: starts COMMAND in DIR, its output in
# DIR/NAME.log, and waits until it shows a window titled TITLE that the
# window manager holds active. Sets APP_PID and APP_WIN.
APP_PID=""
APP_WIN=""
start_program() {
    local dir=$1 title=$2
    shift 2
    (cd "$dir" && exec "$@") >"$dir/$(basename "$1").log" 2>&1 &
    APP_PID=$!
    E2E_PIDS+=("$APP_PID")
    APP_WIN=$(wait_window "$APP_PID" "$title")
    expect_title "$APP_WIN" "$title"
    wait_until "$E2E_STEP_TIMEOUT" is_active "$APP_WIN" ||
        fail "the window manager did not activate \"$title\" (active: $(active_window))"
}

# wait_exit PID: waits until the process ends, and gives back its exit code.
wait_exit() {
    wait_until "$E2E_STEP_TIMEOUT" not_running "$1" || fail "process $1 still running after ${E2E_STEP_TIMEOUT}s"
    local rc=0
    wait "$1" || rc=$?
    return "$rc"
}
