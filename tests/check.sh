# Counting checks for the shell tests, to be sourced.
#   check DESCRIPTION COMMAND...   runs COMMAND; a failure is named on
#                                  standard error and returns 1
#   checks_done                    prints "N passed, N failed"; fails if any failed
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
        return 1
    fi
}
checks_done() {
    echo "$passed passed, $failed failed"
    test "$failed" -eq 0
}
