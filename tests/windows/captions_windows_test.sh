#!/usr/bin/env bash
# The form's captions under Wine at 96, 120 and 144 pixels per inch, set as
# a user sets them (the prefix's LogPixels value), in Wine's own faces and
# in the face Wine picks itself where MS Sans Serif is missing, as in a
# fresh prefix (Liberation Sans here); and at 96 in a far wider face put in
# its place (Liberation Mono, through Wine's font replacements).
# captions_test reads each caption back against its control and as the
# screen shows it, and finds the window within the work area. The prefix is
# left as it was.
#
# Usage: captions_windows_test.sh WINE-RUN CAPTIONS-TEST-EXE
set -u
wine_run=$(realpath "$1")
captions_test=$(realpath "$2")
key='HKCU\Control Panel\Desktop'
replacements='HKCU\Software\Wine\Fonts\Replacements'
# shellcheck source=/dev/null
fonts=$(source "$TAVIRCONV_WINE_SESSION" && echo "$WINEPREFIX")/drive_c/windows/Fonts
aside=$(mktemp -d "${TMPDIR:-/tmp}/tavirconv-fonts-XXXXXX")

# shellcheck source=../cli/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../cli/checks.sh"
before=$("$wine_run" reg query "$key" /v LogPixels 2>/dev/null | tr -d '\r' | awk '$1 == "LogPixels" { print $3 }')
restore() {
    "$wine_run" reg delete "$replacements" /v "MS Sans Serif" /f >/dev/null 2>&1
    [[ -d $aside ]] && find "$aside" -type f -exec mv {} "$fonts/" \;
    rm -rf "$aside"
    if [[ -n $before ]]; then
        "$wine_run" reg add "$key" /v LogPixels /t REG_DWORD /d "$((before))" /f >/dev/null 2>&1
    else
        "$wine_run" reg delete "$key" /v LogPixels /f >/dev/null 2>&1
    fi
}
trap restore EXIT

run() {  # run DPI WHAT
    "$wine_run" reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    "$wine_run" "$captions_test" "$1" 2>/dev/null | tr -d '\r' | sed "s/^/$2: /"
    check "every caption whole and the window on the screen, $2" test "${PIPESTATUS[0]}" -eq 0
}
for dpi in 96 120 144; do
    run "$dpi" "$dpi dpi"
done
# Without MS Sans Serif in the prefix (Wine's own faces of it: the TrueType
# one and the bitmap ones).
find "$fonts" -maxdepth 1 \( -iname 'ms_sans_serif*' -o -iname 'sserif*' \) -exec mv {} "$aside/" \;
for dpi in 96 120 144; do
    run "$dpi" "$dpi dpi, Wine's stand-in face"
done
"$wine_run" reg add "$replacements" /v "MS Sans Serif" /t REG_SZ /d "Liberation Mono" /f >/dev/null 2>&1
run 96 "96 dpi, Liberation Mono in its place"
finish
