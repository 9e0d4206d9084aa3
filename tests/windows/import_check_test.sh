#!/usr/bin/env bash
# scripts/check-windows-imports, which scripts/build-windows runs on every
# program it packages: it lets both programs through (the window program's
# COMCTL32.dll with the manifest that pins it), and refuses a program that
# imports gdiplus.dll and COMCTL32.dll without such a manifest, naming both.
#
# Usage: import_check_test.sh CHECK OBJDUMP WINDOW-EXE CLI-EXE UNSAFE-EXE
set -u
check_imports=$1 objdump=$2 window=$3 cli=$4 unsafe=$5
# shellcheck source=../cli/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../cli/checks.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/tavirconv-import-check-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$check_imports" "$objdump" "$window" "$cli" >"$work/out" 2>"$work/err"
check "both programs pass" test $? -eq 0
cat "$work/out"
check "the window program imports COMCTL32.dll" grep -qi 'tavirconv.exe imports .*comctl32\.dll' "$work/out"

"$check_imports" "$objdump" "$unsafe" >"$work/out" 2>"$work/err"
check "a program importing gdiplus.dll fails the check" test $? -eq 1
cat "$work/err"
check "which names gdiplus.dll" grep -qix '  gdiplus\.dll' "$work/err"
check "and COMCTL32.dll without the manifest" grep -qi '^  comctl32\.dll (no manifest' "$work/err"
finish
