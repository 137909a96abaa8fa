# Scenarios for the style-sheet wizard, sourced by run.sh. The wizard runs
# from a program directory of its own (a copy of the program and page.html),
# since its preview writes style.css beside the program.

# shellcheck disable=SC2034 # read by run.sh
sheetsmith_scenarios=(sheetsmith_save)

SS_PID=""     # the running wizard
SS_WIN=""     # its window
SS_PAGE_X=0   # where the showing page of a notebook begins: x at scale 1,
SS_PAGE_Y=0   # y on the screen (found from the tabs' captions)

# Chromium refuses to run as root inside its sandbox; no GPU under Xvfb.
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"

# at X Y: clicks the point X, Y (at scale 1) of the showing page.
at() {
    click "$SS_WIN" "$(scaled $((SS_PAGE_X + $1)))" $((SS_PAGE_Y + $(scaled "$2")))
}

# tab ROW N: clicks the N-th caption (from 1) of the ROW-th row of captions
# from the top (1: the window's notebook, 2: a notebook on its page), found
# on the screen, and takes the page below that row as the showing page. A
# notebook's page begins a few pixels below its row of tab captions.
tab() {
    wait_captions "$SS_WIN" 120 "$1" "$2"
    click "$SS_WIN" "${CAPTION_XS[$2 - 1]}" $((CAPTION_Y + CAPTION_H / 2))
    SS_PAGE_Y=$((CAPTION_Y + CAPTION_H + $(scaled 6)))
}

# fill X Y TEXT: clicks the field at X, Y of the page and types TEXT over
# whatever it held.
fill() {
    at "$1" "$2"
    keys ctrl+a
    type_text "$3"
}

# css_text FILE SEPARATOR END LINE...: FILE holds the LINEs joined by
# SEPARATOR (printf %b escapes), and ended by it when END is not empty.
css_text() {
    local file=$1 sep=$2 end=$3 first=1 line
    shift 3
    : >"$file"
    for line in "$@"; do
        [ "$first" ] || printf '%b' "$sep" >>"$file"
        printf '%s' "$line" >>"$file"
        first=""
    done
    [ -z "$end" ] || printf '%b' "$sep" >>"$file"
}

# Fills fields on three pages, saves to a name relative to the working
# directory, previews, and closes the window: the saved file holds the
# composed style sheet with CR LF after every line, style.css beside the
# program the same lines separated by CR alone.
sheetsmith_save() {
    local dir=$1 prog="$1/prog"
    mkdir -p "$prog" "$dir/styles"
    cp "$E2E_BIN/sheetsmith" "$prog/"
    cp "$E2E_BIN/page.html" "$prog/" 2>/dev/null || fail "no page.html beside $E2E_BIN/sheetsmith"

    start_program "$dir" "Sheetsmith" "$prog/sheetsmith"
    SS_PID=$APP_PID
    SS_WIN=$APP_WIN
    expect_outer_size "$SS_WIN" 450 467
    SS_PAGE_X=10

    # Page "Файл": the output file's name, relative to the working directory.
    tab 1 1
    fill 100 34 "styles/site.css"

    # Page "Body": padding, font size, colour, the extra fonts.
    tab 1 2
    fill 50 35 "10"
    fill 210 115 "12"
    fill 210 154 "#000000"
    at 14 184
    screenshot_window "$SS_WIN" "$E2E_OUT/sheetsmith-body.png"

    # Page "Ссылки", its page "Обычная": font and underline.
    tab 1 4
    tab 2 1
    SS_PAGE_X=20
    fill 60 34 "Arial"
    at 35 160

    local lines=(
        "BODY {"
        $'\t'"PADDING-LEFT: 10px; FONT-SIZE: 12px; COLOR: #000000; FONT-FAMILY: Verdana, Arial, Times New Roman; "
        "}"
        "A {"
        $'\t'"FONT-FAMILY: Arial; TEXT-Decoration: underline "
        "}"
        "A:visited {" $'\t' "}"
        "A:active {" $'\t' "}"
        "A:hover {" $'\t' "}"
    )

    # Back on "Файл": "Сохранить".
    tab 1 1
    SS_PAGE_X=10
    at 45 68
    css_text "$dir/expected-saved.css" '\r\n' end "${lines[@]}"
    expect_file "$dir/styles/site.css" "$dir/expected-saved.css"

    # "Просмотр", below the notebook: style.css beside the program.
    click "$SS_WIN" "$(scaled 125)" "$(scaled 268)"
    css_text "$dir/expected-style.css" '\r' "" "${lines[@]}"
    expect_file "$prog/style.css" "$dir/expected-style.css"
    sleep 2 # the preview pane reloads the page by itself
    screenshot_window "$SS_WIN" "$E2E_OUT/sheetsmith.png"
    expect_title "$SS_WIN" "Sheetsmith"

    # Closing the window ends the program at once, asking nothing.
    activate "$SS_WIN"
    keys alt+F4
    local rc=0
    wait_exit "$SS_PID" || rc=$?
    [ "$rc" -eq 0 ] || fail "sheetsmith ended with exit code $rc"
    expect_unchanged "$dir/styles/site.css" "$dir/expected-saved.css"
}
