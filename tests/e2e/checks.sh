# Checks of the files that a program leaves on disk, sourced by run.sh.

same_bytes() { cmp -s "$1" "$2"; }

# expect_file FILE EXPECTED: FILE comes to hold exactly the bytes of EXPECTED.
expect_file() {
    if ! wait_until "$E2E_STEP_TIMEOUT" same_bytes "$1" "$2"; then
        log "expected $2:"; od -c "$2" | head -20 >&2
        log "found $1:"; od -c "$1" 2>&1 | head -20 >&2
        fail "$(basename "$1") does not hold the expected bytes"
    fi
}

# expect_unchanged FILE EXPECTED: FILE still holds EXPECTED a moment later.
expect_unchanged() {
    settle
    same_bytes "$1" "$2" || fail "$(basename "$1") changed, expected it as $(basename "$2")"
}

expect_absent() {
    wait_until "$E2E_STEP_TIMEOUT" test ! -e "$1" || fail "$1 still exists"
}
