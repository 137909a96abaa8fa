# Desktop set-ups for the end-to-end runs, sourced by run.sh. Each gives the
# programs a fontconfig configuration of its own (in the run's work
# directory, with its own cache) and a scale factor, so that one machine
# shows the windows as differently set-up desktops would:
#
#   dejavu        DejaVu fonts only, scale 1 (a minimal Debian install)
#   noto          every installed font, Noto Sans as the default sans-serif
#                 (Debian's desktops), scale 1
#   noto-scaled   as noto, with QT_SCALE_FACTOR=2 (a high-density screen)
#
# use_desktop NAME WORKDIR exports FONTCONFIG_FILE, QT_SCALE_FACTOR and
# E2E_SCALE (the factor the scenarios multiply their pixel distances by) and
# E2E_SCREEN (the Xvfb screen size).

E2E_SCALE=1
E2E_SCREEN=1024x768x24

# fonts_conf FILE CACHE DIR...: a fontconfig configuration that knows the
# fonts in DIRs, keeps its cache in CACHE and applies Debian's usual rules.
fonts_conf() {
    local file=$1 cache=$2 dir
    shift 2
    {
        echo '<?xml version="1.0"?>'
        echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
        echo '<fontconfig>'
        for dir in "$@"; do echo "  <dir>$dir</dir>"; done
        echo "  <cachedir>$cache</cachedir>"
        echo '  <include ignore_missing="yes">/etc/fonts/conf.d</include>'
        if [ -n "${E2E_SANS:-}" ]; then
            echo "  <alias binding=\"same\"><family>sans-serif</family><prefer><family>$E2E_SANS</family></prefer></alias>"
        fi
        echo '</fontconfig>'
    } >"$file"
}

use_desktop() {
    local name=$1 work=$2 conf="$2/fonts.conf"
    E2E_SANS=""
    case "$name" in
        dejavu)
            fonts_conf "$conf" "$work/fontcache" /usr/share/fonts/truetype/dejavu
            ;;
        noto | noto-scaled)
            E2E_SANS="Noto Sans"
            fonts_conf "$conf" "$work/fontcache" /usr/share/fonts
            ;;
        *)
            echo "run.sh: unknown desktop set-up $name" >&2
            exit 2
            ;;
    esac
    export FONTCONFIG_FILE="$conf"
    if [ "$name" = noto-scaled ]; then
        E2E_SCALE=2
        E2E_SCREEN=2048x1536x24
        export QT_SCALE_FACTOR=2
    else
        unset QT_SCALE_FACTOR
    fi
    unset QT_SCREEN_SCALE_FACTORS QT_FONT_DPI
    local sans
    sans=$(fc-match -f '%{family[0]}' sans-serif)
    if [ -n "$E2E_SANS" ] && [ "$sans" != "$E2E_SANS" ]; then
        echo "e2e: SKIPPED, set-up $name needs the font $E2E_SANS (scripts/install-deps installs fonts-noto-core)" >&2
        exit 77
    fi
    log "desktop $name: sans-serif is $sans, scale $E2E_SCALE"
}
