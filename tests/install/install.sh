#!/usr/bin/env bash
# Installs the kit into a temporary prefix, as `make install` does, checks the
# installed tree, the desktop entries and metainfo, starts the installed
# programs through their links in bin/, and uninstalls again. Then the
# uninstall of an install staged under DESTDIR must leave the install at the
# prefix alone, and a ";" or "[" in the prefix must stay part of the names.
#
#   install.sh --build BUILDDIR --source SOURCEDIR --work WORKDIR [--wizard]
#
# The install names the component "kit", so its record is
# install_record_kit.txt and the install_record.txt of a real
# `make install` from the same build tree stays as it was.
# Exit code 77 means a validator is missing (scripts/install-deps installs it).
set -euo pipefail

build="" source="" work="" wizard=0
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build=$2; shift 2 ;;
        --source) source=$2; shift 2 ;;
        --work) work=$2; shift 2 ;;
        --wizard) wizard=1; shift ;;
        *) echo "install.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
if [ -z "$build" ] || [ -z "$source" ] || [ -z "$work" ]; then
    echo "usage: install.sh --build BUILDDIR --source SOURCEDIR --work WORKDIR [--wizard]" >&2
    exit 2
fi

missing=()
for tool in desktop-file-validate update-desktop-database appstream-util; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "install test: SKIPPED, missing: ${missing[*]} (scripts/install-deps installs them)" >&2
    exit 77
fi

log() { printf 'install test: %s\n' "$*" >&2; }
fail() { log "FAILED: $*"; exit 1; }

mkdir -p "$work"
work=$(cd "$work" && pwd -P)
prefix="$work/prefix"
record="$build/install_record_kit.txt"
rm -rf "$prefix" "$work/home" "$work/cwd" "$work/stage" "$work/decoy" "$work/decoy;x[1]"
mkdir -p "$prefix" "$work/home" "$work/cwd" "$work/home/runtime"
chmod 700 "$work/home/runtime"

programs=(tagwright)
[ "$wizard" = 1 ] && programs+=(sheetsmith)
declare -A samples_of=([tagwright]="NoName.html config.ini" [sheetsmith]="page.html")
declare -A source_of=([tagwright]=editor [sheetsmith]=wizard)

# The programs see a home of their own, never the user's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
    XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/home/runtime"
export QT_QPA_PLATFORM=offscreen

started=()   # process groups we started; ended on exit whatever happens
stop_group() {
    local pgid=$1 i
    kill -TERM -- "-$pgid" 2>/dev/null || return 0
    for ((i = 0; i < 50; i++)); do
        kill -0 -- "-$pgid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL -- "-$pgid" 2>/dev/null || true
}
stop_all() {
    local pgid
    for pgid in "${started[@]}"; do stop_group "$pgid"; done
    started=()
}
trap stop_all EXIT

# wait_until SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# install_kit [PREFIX]: installs into PREFIX (the prefix by default), under
# the environment's DESTDIR if there is one.
install_kit() {
    cmake --install "$build" --prefix "${1:-$prefix}" --component kit >"$work/install.log" 2>&1 \
        || { cat "$work/install.log" >&2; fail "cmake --install"; }
}
uninstall_kit() {
    cmake -DRECORD="$record" -P "$build/kit_uninstall.cmake" >"$work/uninstall.log" 2>&1 \
        || { cat "$work/uninstall.log" >&2; fail "uninstall"; }
}

# Every file and link under the prefix, relative to it, sorted.
tree() { (cd "$prefix" && find . -mindepth 1 ! -type d | sed 's|^\./||' | LC_ALL=C sort); }

# expect_tree WHAT LINE...: the prefix holds exactly these files and links.
expect_tree() {
    local what=$1
    shift
    local expected actual
    expected=$(printf '%s\n' "$@" | sed '/^$/d' | LC_ALL=C sort)
    actual=$(tree)
    if [ "$expected" != "$actual" ]; then
        diff <(echo "$expected") <(echo "$actual") >&2 || true
        fail "$what: the prefix does not hold what it should (- expected, + found)"
    fi
}

installed_files() {
    local p s
    for p in "${programs[@]}"; do
        echo "bin/$p"
        echo "lib/$p/$p"
        for s in ${samples_of[$p]}; do echo "lib/$p/$s"; done
        echo "share/applications/$p.desktop"
        echo "share/icons/hicolor/scalable/apps/$p.svg"
        echo "share/metainfo/$p.metainfo.xml"
    done
}

# desktop_key FILE KEY: the value of KEY in the [Desktop Entry] group.
desktop_key() { sed -n "/^\[Desktop Entry\]/,/^\[/s/^$2=//p" "$1"; }

has_file() { [ -f "$1" ]; }
# True once the process group holds a Qt WebEngine helper process.
has_webengine_helper() {
    ps -e -o pgid=,comm= | awk -v g="$1" '$1 == g && $2 ~ /^QtWebEngineProc/ { found = 1 } END { exit !found }'
}

# start PROGRAM: starts the installed PROGRAM through its link in bin/, as a
# process group of its own whose id is left in pid.
start() {
    (cd "$work/cwd" && exec setsid "$prefix/bin/$1" >"$work/$1.log" 2>&1) &
    pid=$!
    started+=("$pid")
}

check_runs_from_program_dir() {
    local program=$1 pid=$2
    kill -0 "$pid" 2>/dev/null || { cat "$work/$program.log" >&2; fail "$program ended at start-up"; }
    [ "$(readlink "/proc/$pid/exe")" = "$prefix/lib/$program/$program" ] \
        || fail "$program runs from $(readlink "/proc/$pid/exe"), not from its program directory"
}

# --- install: what goes where ---------------------------------------------
log "installing into $prefix"
install_kit
expect_tree "after install" $(installed_files)

for p in "${programs[@]}"; do
    [ -L "$prefix/bin/$p" ] || fail "bin/$p is not a symbolic link"
    [ "$(readlink "$prefix/bin/$p")" = "../lib/$p/$p" ] \
        || fail "bin/$p points to $(readlink "$prefix/bin/$p"), not ../lib/$p/$p"
    [ "$(readlink -f "$prefix/bin/$p")" = "$prefix/lib/$p/$p" ] || fail "bin/$p does not resolve"
    [ -x "$prefix/lib/$p/$p" ] || fail "lib/$p/$p is not executable"
    for s in ${samples_of[$p]}; do
        cmp -s "$source/${source_of[$p]}/samples/$s" "$prefix/lib/$p/$s" \
            || fail "lib/$p/$s is not the shipped sample"
    done
done

# --- desktop entries and metainfo -----------------------------------------
for p in "${programs[@]}"; do
    desktop="$prefix/share/applications/$p.desktop"
    metainfo="$prefix/share/metainfo/$p.metainfo.xml"
    # Hints are suggestions about menu placement, not faults; anything else
    # that the validator prints is.
    out=$(desktop-file-validate --no-hints "$desktop" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    out=$(appstream-util validate-relax --nonet "$metainfo" 2>&1) || fail "appstream-util: $out"

    # The entry starts the link in bin/ and shows the installed icon; the
    # metainfo launches the installed entry.
    exec_line=$(desktop_key "$desktop" Exec)
    [ "${exec_line%% *}" = "$p" ] || fail "$p.desktop starts '$exec_line'"
    [ "$(desktop_key "$desktop" Icon)" = "$p" ] || fail "$p.desktop names another icon"
    grep -q "<launchable type=\"desktop-id\">$p.desktop</launchable>" "$metainfo" \
        || fail "$p.metainfo.xml does not launch $p.desktop"
    grep -q "<id>$p</id>" "$metainfo" || fail "$p.metainfo.xml has another id"
done
# The editor opens the page types it edits.
mime=$(desktop_key "$prefix/share/applications/tagwright.desktop" MimeType)
for type in text/html application/x-php application/javascript text/css text/plain; do
    [[ ";$mime" == *";$type;"* ]] || fail "tagwright.desktop does not offer to open $type"
done

# `make install` refreshes the MIME cache, through which "Open with" finds
# the editor.
update-desktop-database -q "$prefix/share/applications"
mime_cache="$prefix/share/applications/mimeinfo.cache"
grep -q '^text/html=.*tagwright\.desktop;' "$mime_cache" || fail "the MIME cache does not offer tagwright for text/html"

# --- the installed programs start through their links ---------------------
log "starting the installed editor"
start tagwright
# Without an argument the editor opens NoName.html from its program
# directory and puts the backup copy beside it.
wait_until 30 has_file "$prefix/lib/tagwright/~NoName.html" \
    || { cat "$work/tagwright.log" >&2; fail "the editor did not open NoName.html from its program directory"; }
check_runs_from_program_dir tagwright "$pid"
wait_until 10 cmp -s "$prefix/lib/tagwright/NoName.html" "$prefix/lib/tagwright/~NoName.html" \
    || fail "the backup copy differs from NoName.html"
stop_all

if [ "$wizard" = 1 ]; then
    log "starting the installed wizard"
    start sheetsmith
    # Showing page.html needs Qt WebEngine's helper process.
    wait_until 60 has_webengine_helper "$pid" \
        || { cat "$work/sheetsmith.log" >&2; fail "the wizard started no Qt WebEngine helper process"; }
    check_runs_from_program_dir sheetsmith "$pid"
    stop_all
fi

# --- the user's work survives reinstalling and uninstalling ----------------
user_files=("lib/tagwright/~NoName.html" "lib/tagwright/NoName.html")
printf '<p>my page</p>\r\n' >"$prefix/lib/tagwright/NoName.html"
if [ "$wizard" = 1 ]; then
    printf 'body { color: #000080 }\r\n' >"$prefix/lib/sheetsmith/style.css"
    user_files+=("lib/sheetsmith/style.css")
fi

log "installing again over the user's files"
install_kit
expect_tree "after reinstalling" $(installed_files) "lib/tagwright/~NoName.html" share/applications/mimeinfo.cache \
    "$([ "$wizard" = 1 ] && echo lib/sheetsmith/style.css)"
[ "$(cat "$prefix/lib/tagwright/NoName.html")" = $'<p>my page</p>\r' ] \
    || fail "reinstalling overwrote the user's NoName.html"

log "uninstalling"
uninstall_kit
# The MIME cache stays, refreshed so that it names the editor no more.
expect_tree "after uninstalling" "${user_files[@]}" share/applications/mimeinfo.cache
! grep -q 'tagwright\|sheetsmith' "$mime_cache" || fail "the MIME cache still names the removed entries"

# --- an untouched install leaves nothing behind ----------------------------
rm -rf "$prefix"
mkdir -p "$prefix"
install_kit
uninstall_kit
expect_tree "after installing and uninstalling" ""
for p in "${programs[@]}"; do
    [ ! -e "$prefix/lib/$p" ] || fail "uninstalling left the empty directory lib/$p"
done

# --- a staged install leaves an install at the prefix alone ---------------
# The install at the prefix, then the same prefix staged under a relative
# DESTDIR, as `DESTDIR=stage make install` does.
install_kit
(cd "$work" && export DESTDIR=stage && install_kit)
staged="$work/stage$prefix"
[ -x "$staged/lib/tagwright/tagwright" ] || fail "the staged install is not under $work/stage"

# Another DESTDIR than the install's is refused, and nothing goes.
if (cd "$work/cwd" && DESTDIR="$work/elsewhere" cmake -DRECORD="$record" -P "$build/kit_uninstall.cmake") \
    >"$work/uninstall.log" 2>&1; then
    fail "an uninstall with another DESTDIR than the install's went ahead"
fi
grep -q "nothing removed" "$work/uninstall.log" || { cat "$work/uninstall.log" >&2; fail "no reason given for the refusal"; }
[ -x "$staged/lib/tagwright/tagwright" ] || fail "a refused uninstall removed staged files"

# Without DESTDIR, from elsewhere, the uninstall removes the staged files only.
(cd "$work/cwd" && unset DESTDIR && uninstall_kit)
expect_tree "after uninstalling the staged install" $(installed_files)
left=$(find "$work/stage" ! -type d)
[ -z "$left" ] || fail "uninstalling the staged install left: $left"

# --- characters that CMake's lists and globs read are part of the names --
# The part of the prefix before the ";" names a file of the user's, and
# "[1]" would be a pattern to a glob; the program directory holds a file the
# user made after the install.
decoy="$work/decoy"
odd="$decoy;x[1]"
printf 'not the kit\n' >"$decoy"
install_kit "$odd"
[ -x "$odd/lib/tagwright/tagwright" ] || fail "nothing installed under $odd"
printf 'my backup\r\n' >"$odd/lib/tagwright/~NoName.html"
uninstall_kit
[ "$(cat "$decoy" 2>/dev/null)" = "not the kit" ] || fail "uninstalling removed $decoy, named by the prefix before its ';'"
left=$(cd "$odd" && find . ! -type d)
[ "$left" = "./lib/tagwright/~NoName.html" ] || fail "under $odd the uninstall left other files than the user's, or took it: $left"

log "passed"
