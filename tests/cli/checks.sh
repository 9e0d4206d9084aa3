# Shared by the end-to-end scripts: `check DESCRIPTION COMMAND...` counts a
# pass or a failure (naming it on standard error), `finish` prints the
# closing "N passed, N failed" line and gives the exit status.
passed=0
failed=0
check() {
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $what" >&2
    fi
}
finish() {
    echo "$passed passed, $failed failed"
    test "$failed" -eq 0
}
size_of() { stat -c %s "$1"; }
stars_in() { sed -n 's/^Ready\.   Stars done:\([0-9]*\)$/\1/p' "$1"; }
