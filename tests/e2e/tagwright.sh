# Scenarios for the editor, sourced by run.sh. Each gets a fresh directory,
# starts tagwright with a document on its command line, works it through
# the keyboard and checks the document file, its backup copy ("~" + name
# beside it), what the stand-in xdg-open was asked and the window titles.

# shellcheck disable=SC2034 # read by run.sh
tagwright_scenarios=(tagwright_looks tagwright_yes tagwright_no tagwright_enter tagwright_snippets tagwright_drag
    tagwright_recover tagwright_disk tagwright_preview tagwright_markup tagwright_spelling)

TW_PID=""   # the running editor
TW_WIN=""   # its main window

# --- files -----------------------------------------------------------------

# cp1251_lines FILE LINE...: FILE holds each LINE followed by CR LF, in
# Windows-1251, as the editor writes a document.
cp1251_lines() {
    local file=$1
    shift
    printf '%s\n' "$@" | sed 's/$/\r/' | iconv -f UTF-8 -t CP1251 >"$file" ||
        fail "cannot encode the expected text in Windows-1251"
}

backup_of() { printf '%s/~%s\n' "$(dirname "$1")" "$(basename "$1")"; }

# --- the editor ------------------------------------------------------------

# start_tagwright DIR ARG TITLE: starts the editor in DIR with the argument
# ARG, waits until its main window is titled TITLE and the window manager
# holds it active.
start_tagwright() {
    start_program "$1" "$3" "$E2E_BIN/tagwright" "$2"
    TW_PID=$APP_PID
    TW_WIN=$APP_WIN
}

expect_running() {
    not_running "$TW_PID" && fail "tagwright ended, expected it to keep running"
    return 0
}

# Types TEXT at the end of the document.
type_at_end() {
    activate "$TW_WIN"
    keys ctrl+End
    type_text "$1"
}

# click_caption ROW N: clicks the N-th caption (from 1) of the ROW-th row
# of captions at the top of the window (1: the menu bar, 2: the snippet
# toolbar), as a person finds it on the screen.
click_caption() {
    activate "$TW_WIN"
    wait_captions "$TW_WIN" 80 "$1" "$2"
    click "$TW_WIN" "${CAPTION_XS[$2 - 1]}" $((CAPTION_Y + CAPTION_H / 2))
}

# menu_command N KEY...: opens the N-th menu of the menu bar with the mouse
# and picks from the drop-down with KEYs.
menu_command() {
    local n=$1
    shift
    click_caption 1 "$n"
    wait_popup "$TW_PID"
    keys "$@"
    wait_no_popup "$TW_PID"
}

# F9 with the document DOC: the stand-in xdg-open is asked, from the
# document's directory, to open its full name and nothing else.
press_f9() {
    local doc=$1 dir
    dir=$(cd "$(dirname "$doc")" && pwd -P)
    : >"$E2E_OPEN_LOG"
    keys F9
    wait_until "$E2E_STEP_TIMEOUT" grep -qx end "$E2E_OPEN_LOG" || fail "F9 did not start xdg-open"
    local expected
    expected=$(printf 'args=1\narg=%s\ncwd=%s\nend' "$dir/$(basename "$doc")" "$dir")
    [ "$(cat "$E2E_OPEN_LOG")" = "$expected" ] ||
        fail "xdg-open was asked: $(cat "$E2E_OPEN_LOG"); expected: $expected"
}

# Ctrl+Q: the save question comes up, active, over the main window. Prints
# the question's window.
ask_to_quit() {
    activate "$TW_WIN"
    keys ctrl+q
    local box
    box=$(wait_window "$TW_PID" "Подтверждение")
    wait_until "$E2E_STEP_TIMEOUT" is_active "$box" || fail "the save question is not the active window"
    xprop -id "$box" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$TW_WIN")" ||
        fail "the save question does not belong to the main window"
    echo "$box"
}

# The answer KEYS to the save question keeps the editor running and changes
# nothing on disk.
answer_cancel() {
    local doc=$1 expected_doc=$2 expected_backup=$3
    shift 3
    ask_to_quit >/dev/null
    keys "$@"
    wait_no_window "$TW_PID" "Подтверждение"
    expect_running
    expect_unchanged "$doc" "$expected_doc"
    if [ -n "$expected_backup" ]; then
        expect_unchanged "$(backup_of "$doc")" "$expected_backup"
    fi
    expect_title "$TW_WIN" "$(basename "$doc") - Tagwright"
}

# The answer KEYS ends the editor with exit code 0.
answer_and_exit() {
    ask_to_quit >/dev/null
    keys "$@"
    local rc=0
    wait_exit "$TW_PID" || rc=$?
    [ "$rc" -eq 0 ] || fail "tagwright ended with exit code $rc"
}

# captions_in_row ROW: the number of captions a person sees in the ROW-th
# row of captions at the top of the window.
captions_in_row() {
    local row=$1 rows y h
    mapfile -t rows < <(text_rows "$TW_WIN" 80)
    [ "${#rows[@]}" -ge "$row" ] || { echo 0; return; }
    read -r y h <<<"${rows[row - 1]}"
    caption_centres "$TW_WIN" "$y" "$h" | wc -l
}

# rows_at_bottom: the rows of text in the lowest 100 pixels (at scale 1) of
# the window, where the find bar opens.
rows_at_bottom() {
    local x0 y0 width height strip
    strip=$(scaled 100)
    read -r x0 y0 width height < <(window_geometry "$TW_WIN") || fail "no window"
    import -window root -crop "${width}x${strip}+${x0}+$((y0 + height - strip))" +repage png:- 2>/dev/null |
        dark_profile "1x${strip}!" 1 | runs "$(scaled 3)" | wc -l
}

# pixels_of WINDOW COLOUR: how many pixels of the window on the screen are
# COLOUR (#rrggbb) or near it (antialiased lines).
pixels_of() {
    local x y w h
    read -r x y w h < <(window_geometry "$1") || { echo 0; return; }
    import -window root -crop "${w}x${h}+${x}+${y}" +repage png:- 2>/dev/null |
        convert png:- -fuzz 25% -fill black +opaque "$2" -fill white -opaque "$2" -colorspace gray \
            -format '%[fx:round(mean*w*h)]' info:- 2>/dev/null || echo 0
}

# has_pixels WINDOW COLOUR COUNT: at least COUNT pixels of COLOUR show.
has_pixels() { [ "$(pixels_of "$1" "$2")" -ge "$3" ]; }

# page_shows TITLE COLOUR COUNT: the editor's window titled TITLE shows at
# least COUNT pixels of COLOUR. The window is looked up each time: Qt makes
# the window anew when a web view first enters it.
page_shows() {
    TW_WIN=$(find_window "$TW_PID" "$1") && has_pixels "$TW_WIN" "$2" "$3"
}

# rows_in_lower_half: the rows of text in the lower half of the window, above
# its bottom edge (where a panel under the editor shows its lines).
rows_in_lower_half() {
    local x0 y0 width height half
    read -r x0 y0 width height < <(window_geometry "$TW_WIN") || fail "no window"
    half=$((height / 2 - $(scaled 4)))
    import -window root -crop "${width}x${half}+${x0}+$((y0 + height / 2))" +repage png:- 2>/dev/null |
        dark_profile "1x${half}!" 1 | runs "$(scaled 3)" | wc -l
}

# --- scenarios -------------------------------------------------------------

# What the window shows, found on the screen: the four menus and all nine
# buttons of the snippet toolbar (none hidden in a "more" pop-up), the find
# bar opening at the bottom without widening the window, and Escape from the
# editor closing it.
tagwright_looks() {
    local dir=$1 doc="$1/look.html" n
    cp1251_lines "$doc" "<p>альфа бета</p>"
    start_tagwright "$dir" "$doc" "look.html - Tagwright"
    expect_outer_size "$TW_WIN" 696 497
    n=$(captions_in_row 1)
    [ "$n" -eq 4 ] || fail "the menu bar shows $n captions, expected 4"
    n=$(captions_in_row 2)
    [ "$n" -eq 9 ] || fail "the snippet toolbar shows $n captions, expected 9"

    local before after
    before=$(rows_at_bottom)
    keys ctrl+h
    type_text "nowhere in the text"
    keys Return
    settle
    after=$(rows_at_bottom)
    screenshot_window "$TW_WIN" "$E2E_OUT/tagwright-findbar.png"
    [ "$after" -ge $((before + 3)) ] || fail "the find bar shows $after rows of text at the bottom, expected $before + 3"
    expect_outer_size "$TW_WIN" 696 497

    # Back in the editor (a click in the text), Escape closes the bar and
    # types nothing.
    cp "$doc" "$dir/opened"
    click "$TW_WIN" "$(scaled 300)" "$(scaled 200)"
    keys Escape
    settle
    after=$(rows_at_bottom)
    [ "$after" -eq "$before" ] || fail "the find bar is still shown after Escape in the editor"
    answer_and_exit alt+Cyrillic_de
    expect_file "$doc" "$dir/opened"
}

# Open by full name, type, Ctrl+S, type, F9, then the save question three
# times: ESC and "&Отмена" keep everything, "&Да" commits the text.
tagwright_yes() {
    local dir=$1 doc="$1/index.html"
    local backup
    backup=$(backup_of "$doc")
    cp1251_lines "$doc" "<html>" "<title>Старт</title>"
    cp "$doc" "$dir/opened"

    start_tagwright "$dir" "$doc" "index.html - Tagwright"
    expect_file "$backup" "$dir/opened"

    type_at_end "<p>Привет, мир!</p>"
    keys ctrl+s
    cp1251_lines "$dir/saved" "<html>" "<title>Старт</title>" "<p>Привет, мир!</p>"
    expect_file "$doc" "$dir/saved"
    expect_file "$backup" "$dir/saved"
    expect_title "$TW_WIN" "index.html - Tagwright"

    keys Return
    type_text "Ещё строка"
    press_f9 "$doc"
    cp1251_lines "$dir/checked" "<html>" "<title>Старт</title>" "<p>Привет, мир!</p>" "Ещё строка"
    expect_file "$doc" "$dir/checked"
    expect_unchanged "$backup" "$dir/saved"
    screenshot_window "$TW_WIN" "$E2E_OUT/tagwright.png"

    local box
    box=$(ask_to_quit)
    screenshot_window "$TW_WIN" "$E2E_OUT/tagwright-question.png"
    expect_title "$box" "Подтверждение"
    keys Escape
    wait_no_window "$TW_PID" "Подтверждение"
    expect_running
    expect_unchanged "$doc" "$dir/checked"
    expect_unchanged "$backup" "$dir/saved"

    answer_cancel "$doc" "$dir/checked" "$dir/saved" alt+Cyrillic_o

    answer_and_exit alt+Cyrillic_de
    expect_file "$doc" "$dir/checked"
    expect_absent "$backup"
}

# Open, type, Save from the menu, type again, F9, then "&Нет": the document
# file is back at the text of the Save and no backup copy is left.
tagwright_no() {
    local dir=$1 doc="$1/notes.php"
    local backup
    backup=$(backup_of "$doc")
    # LF line ends: the file must come back as it was saved, not as opened.
    printf '<?php\necho "Заметки";\n' | iconv -f UTF-8 -t CP1251 >"$doc"
    cp "$doc" "$dir/opened"

    start_tagwright "$dir" "$doc" "notes.php - Tagwright"
    expect_file "$backup" "$dir/opened"

    type_at_end "// сохранено"
    # "Файл" > "Сохранить", the third item, with the mouse and the arrow keys.
    menu_command 1 Down Down Down Return
    cp1251_lines "$dir/saved" "<?php" 'echo "Заметки";' "// сохранено"
    expect_file "$doc" "$dir/saved"
    expect_file "$backup" "$dir/saved"

    keys Return
    type_text "// только проверено"
    press_f9 "$doc"
    cp1251_lines "$dir/checked" "<?php" 'echo "Заметки";' "// сохранено" "// только проверено"
    expect_file "$doc" "$dir/checked"
    expect_unchanged "$backup" "$dir/saved"

    answer_and_exit alt+Cyrillic_en
    expect_file "$doc" "$dir/saved"
    expect_absent "$backup"
}

# A relative name with blanks, started from another directory: the title
# shows the file-name part, F9 hands xdg-open the full name and the
# document's directory, and ENTER takes the default answer "&Да".
tagwright_enter() {
    local dir=$1
    local rel="site dir/page one.html"
    local doc="$dir/$rel"
    local backup
    backup=$(backup_of "$doc")
    mkdir -p "$dir/site dir"
    : >"$doc"

    start_tagwright "$dir" "$rel" "page one.html - Tagwright"
    expect_outer_size "$TW_WIN" 696 497
    expect_file "$backup" "$doc"

    type_at_end "<h1>Заголовок</h1>"
    press_f9 "$doc"
    cp1251_lines "$dir/checked" "<h1>Заголовок</h1>"
    expect_file "$doc" "$dir/checked"
    [ -s "$backup" ] && fail "F9 changed the backup copy"

    keys Return
    type_text "<p>текст</p>"
    answer_and_exit Return
    cp1251_lines "$dir/committed" "<h1>Заголовок</h1>" "<p>текст</p>"
    expect_file "$doc" "$dir/committed"
    expect_absent "$backup"
}

# snippet CAPTION KEY...: presses the toolbar button at CAPTION (from 1) and,
# for a group, picks a leaf from its drop-down with KEYs.
snippet() {
    local n=$1
    shift
    click_caption 2 "$n"
    if [ $# -gt 0 ]; then
        wait_popup "$TW_PID"
        keys "$@"
        wait_no_popup "$TW_PID"
    fi
}

# The snippet toolbar: a leaf on the toolbar itself, a leaf of a group and
# one of a nested group, each typed where the caret is and leaving the caret
# where the snippet says; typing on after each shows where it stands.
tagwright_snippets() {
    local dir=$1 doc="$1/snippets.html"
    : >"$doc"
    start_tagwright "$dir" "$doc" "snippets.html - Tagwright"

    # "PHP-Tag" types "<?php", a line break and "?>", the caret before "?>".
    snippet 1
    type_text "echo 1;"

    # "Font" > "<B></B> - жирный", the fifth entry: the caret after "<B>".
    keys ctrl+End Return
    snippet 6 Down Down Down Down Down Return
    type_text "жирно"

    # "Scrips" > "document" > "document.write("");": the caret between the quotes.
    keys ctrl+End Return
    click_caption 2 2
    wait_popup "$TW_PID"
    keys Down Down Down Right
    screenshot_root "$E2E_OUT/tagwright-toolbar.png" || fail "screenshot failed"
    log "screenshot $E2E_OUT/tagwright-toolbar.png"
    keys Return
    wait_no_popup "$TW_PID"
    type_text "привет"

    keys ctrl+s
    cp1251_lines "$dir/saved" "<?php" "echo 1;?>" "<B>жирно</B>" 'document.write("привет");'
    expect_file "$doc" "$dir/saved"
    expect_file "$(backup_of "$doc")" "$dir/saved"

    answer_and_exit alt+Cyrillic_de
    expect_file "$doc" "$dir/saved"
}

# Drag and drop in the text, with the mouse as a person drags: the first word,
# double-clicked and dragged past the end of its line, moves there; Ctrl+Z
# takes the move back in one step.
tagwright_drag() {
    local dir=$1 doc="$1/drag.html" rows y h xs cy x step
    cp1251_lines "$doc" "aaaa    bbbb" # blanks wide enough to tell the words apart
    start_tagwright "$dir" "$doc" "drag.html - Tagwright"
    mapfile -t rows < <(text_rows "$TW_WIN" 120)
    [ "${#rows[@]}" -ge 3 ] || fail "found ${#rows[@]} rows of text, expected the menus, the toolbar and the text"
    read -r y h <<<"${rows[2]}"
    mapfile -t xs < <(caption_centres "$TW_WIN" "$y" "$h")
    [ "${#xs[@]}" -eq 2 ] || fail "the text's row shows ${#xs[@]} words, expected 2"
    cy=$((y + h / 2))
    log "drag the word at ${xs[0]},$cy past the line's end"
    xdotool mousemove --window "$TW_WIN" "${xs[0]}" "$cy" click --repeat 2 --delay 80 1
    settle
    xdotool mousemove --window "$TW_WIN" "${xs[0]}" "$cy" mousedown 1
    for step in 1 2 3 4 5 6; do
        x=$((xs[0] + step * (xs[1] - xs[0] + $(scaled 40)) / 6))
        xdotool mousemove --window "$TW_WIN" "$x" "$cy"
        sleep 0.1
    done
    screenshot_window "$TW_WIN" "$E2E_OUT/tagwright-drag.png"
    xdotool mouseup 1
    settle
    press_f9 "$doc"
    cp1251_lines "$dir/moved" "    bbbbaaaa"
    expect_file "$doc" "$dir/moved"

    keys ctrl+z
    press_f9 "$doc"
    cp1251_lines "$dir/back" "aaaa    bbbb"
    expect_file "$doc" "$dir/back"
    answer_and_exit Return
}

# Typed, then killed with SIGKILL before any save: the next start asks
# whether to recover the edits; Enter takes "Да", the text comes back
# unsaved, Ctrl+S writes it and no journal is left.
tagwright_recover() {
    local dir=$1 doc="$1/recover.html" box
    local journals="$XDG_STATE_HOME/tagwright"
    cp1251_lines "$doc" "<p>старое</p>"
    cp "$doc" "$dir/opened"
    start_tagwright "$dir" "$doc" "recover.html - Tagwright"
    type_at_end "новое"
    # The journal is on disk within 2 s of the last keystroke.
    sleep 3
    kill -KILL "$TW_PID"
    wait_until "$E2E_STEP_TIMEOUT" not_running "$TW_PID" || fail "tagwright outlived SIGKILL"
    expect_file "$doc" "$dir/opened"
    [ -n "$(ls -A "$journals" 2>/dev/null)" ] || fail "no journal left in $journals"

    # The question comes during the start, before the window is the user's.
    (cd "$dir" && exec "$E2E_BIN/tagwright" "$doc") >"$dir/tagwright-again.log" 2>&1 &
    TW_PID=$!
    E2E_PIDS+=("$TW_PID")
    box=$(wait_window "$TW_PID" "Подтверждение")
    wait_until "$E2E_STEP_TIMEOUT" is_active "$box" || fail "the recovery question is not the active window"
    screenshot_window "$box" "$E2E_OUT/tagwright-recover.png"
    keys Return
    wait_no_window "$TW_PID" "Подтверждение"
    TW_WIN=$(wait_window "$TW_PID" "recover.html - Tagwright")
    expect_file "$doc" "$dir/opened"

    activate "$TW_WIN"
    keys ctrl+s
    cp1251_lines "$dir/saved" "<p>старое</p>" "новое"
    expect_file "$doc" "$dir/saved"
    [ -z "$(ls -A "$journals" 2>/dev/null)" ] || fail "a journal is left after Save: $(ls -A "$journals")"
    answer_and_exit alt+Cyrillic_de
    expect_file "$doc" "$dir/saved"
}

# Another program replaces the open document (a new file renamed over it):
# the editor asks, Да loads it again, and what is typed then is saved after
# the other program's text.
tagwright_disk() {
    local dir=$1 doc="$1/disk.html" box
    cp1251_lines "$doc" "<p>один</p>"
    start_tagwright "$dir" "$doc" "disk.html - Tagwright"
    cp1251_lines "$dir/other" "<p>другой</p>"
    cp "$dir/other" "$dir/disk.tmp" && mv "$dir/disk.tmp" "$doc"
    box=$(wait_window "$TW_PID" "Подтверждение")
    wait_until "$E2E_STEP_TIMEOUT" is_active "$box" || fail "the reload question is not the active window"
    screenshot_window "$box" "$E2E_OUT/tagwright-disk.png"
    keys Return
    wait_no_window "$TW_PID" "Подтверждение"
    type_at_end "x"
    keys ctrl+s
    cp1251_lines "$dir/saved" "<p>другой</p>" "x"
    expect_file "$doc" "$dir/saved"
    answer_and_exit alt+Cyrillic_de
    expect_file "$doc" "$dir/saved"
}

# Ctrl+F9 shows the page beside the text, with its folder's style sheet: the
# window grows by the pane and the heading's red block shows in it. What is
# typed reaches the page without a save, the keys stay with the editor and
# the file is not written; Ctrl+F9 again takes the pane away.
tagwright_preview() {
    local dir=$1 doc="$1/preview.html" width height grown red=2000
    export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
    printf 'h1 { background: #ff0000; height: 60px; } div { background: #0000ff; height: 60px; }\n' >"$dir/style.css"
    cp1251_lines "$doc" '<html><head><link rel="stylesheet" href="style.css"></head>' '<body><h1>title</h1>'
    cp "$doc" "$dir/before"
    start_tagwright "$dir" "$doc" "preview.html - Tagwright"
    read -r width height < <(outer_size "$TW_WIN")
    has_pixels "$TW_WIN" "#ff0000" 1 && fail "red shows before the preview is on"
    keys ctrl+F9
    wait_until 60 page_shows "preview.html - Tagwright" "#ff0000" $((red * E2E_SCALE * E2E_SCALE)) ||
        fail "the page with its style sheet does not show beside the text"
    read -r grown _ < <(outer_size "$TW_WIN")
    [ "$grown" -gt "$width" ] || fail "the window did not grow by the pane ($width -> $grown px)"
    is_active "$TW_WIN" || fail "the editor's window lost the focus to the pane"
    type_at_end "<div>x</div>"
    wait_until "$E2E_STEP_TIMEOUT" page_shows "preview.html - Tagwright" "#0000ff" $((red * E2E_SCALE * E2E_SCALE)) ||
        fail "what was typed does not reach the page"
    screenshot_window "$TW_WIN" "$E2E_OUT/tagwright-preview.png"
    expect_unchanged "$doc" "$dir/before"
    # The keys still go to the editor, with the pane open.
    keys Return
    type_text "<p>y</p>"
    keys ctrl+F9
    wait_until "$E2E_STEP_TIMEOUT" outer_size_is "$TW_WIN" "$width" "$height" ||
        fail "the window did not give the pane's width back"
    keys ctrl+s
    cp1251_lines "$dir/saved" '<html><head><link rel="stylesheet" href="style.css"></head>' \
        '<body><h1>title</h1>' '<div>x</div>' '<p>y</p>'
    expect_file "$doc" "$dir/saved"
    answer_and_exit alt+Cyrillic_de
}

# Shift+F9 lists the page's markup faults in a panel under the editor and
# leaves the text and the file as they were.
tagwright_markup() {
    local dir=$1 doc="$1/markup.html" before
    cp1251_lines "$doc" '<html><head><title>t</title></head>' '<body>' '<p>text <b>bold</p>' '<img src="a.png">' \
        '</body></html>'
    cp "$doc" "$dir/before"
    start_tagwright "$dir" "$doc" "markup.html - Tagwright"
    before=$(rows_in_lower_half)
    keys shift+F9
    # The panel's title, and the list (its rows stand too close to count).
    wait_until "$E2E_STEP_TIMEOUT" eval '[ "$(rows_in_lower_half)" -ge $((before + 2)) ]' ||
        fail "no list of findings under the editor (rows of text: $(rows_in_lower_half), before $before)"
    screenshot_window "$TW_WIN" "$E2E_OUT/tagwright-markup.png"
    expect_unchanged "$doc" "$dir/before"
    expect_title "$TW_WIN" "markup.html - Tagwright"
    # The keys still go to the editor: typed and saved at its end.
    type_at_end "x"
    keys ctrl+s
    cp1251_lines "$dir/saved" '<html><head><title>t</title></head>' '<body>' '<p>text <b>bold</p>' \
        '<img src="a.png">' '</body></html>' 'x'
    expect_file "$doc" "$dir/saved"
    answer_and_exit alt+Cyrillic_de
    # The panel is remembered as open; the next scenarios start without it.
    rm -f "$XDG_CONFIG_HOME/tagwright/settings.ini"
}

# Сервис > "Проверка орфографии" (the menu's last item, Up from its first)
# underlines the misspelt words in red.
tagwright_spelling() {
    local dir=$1 doc="$1/spelling.html" plain wavy=$((20 * E2E_SCALE))
    cp1251_lines "$doc" '<html><body>' 'Превет мир, карова и сабака.' '</body></html>'
    start_tagwright "$dir" "$doc" "spelling.html - Tagwright"
    plain=$(pixels_of "$TW_WIN" "#ff0000")
    menu_command 3 Up Return
    wait_until "$E2E_STEP_TIMEOUT" has_pixels "$TW_WIN" "#ff0000" $((plain + 3 * wavy)) ||
        fail "no red underline under the misspelt words ($(pixels_of "$TW_WIN" "#ff0000") red pixels, $plain before)"
    screenshot_window "$TW_WIN" "$E2E_OUT/tagwright-spelling.png"
    expect_running
    # Remembered as on; the next scenarios start without it.
    rm -f "$XDG_CONFIG_HOME/tagwright/settings.ini"
    answer_and_exit alt+Cyrillic_de
}
