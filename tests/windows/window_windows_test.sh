#!/usr/bin/env bash
# tavirconv.exe under Wine, end to end, as a person uses it: real mouse
# clicks and keys (xdotool) on the Wine session's X server, and win_probe to
# read back what the window shows. Start and the "Ready" box with the Linux
# build's bytes; the tab order and the hints; the error box for a folder in
# the database's place, after which the window still works; a catalogue
# name with letters outside ASCII; F4 held at the end of a band.
#
# Usage: window_windows_test.sh WINE-RUN TAVIRCONV-EXE WIN-PROBE-EXE LINUX-CLI SAMPLES-FOLDER
set -u
wine_run=$(realpath "$1")
program=$(realpath "$2")
probe_exe=$(realpath "$3")
linux_cli=$(realpath "$4")
samples=$(realpath "$5")
# shellcheck source=/dev/null
[[ -n ${TAVIRCONV_WINE_SESSION:-} ]] && source "$TAVIRCONV_WINE_SESSION" && export DISPLAY
work=$(mktemp -d "${TMPDIR:-/tmp}/tavirconv-window-windows-XXXXXX")
program_pid=
trap '[[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null; rm -rf "$work"' EXIT

# shellcheck source=../cli/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../cli/checks.sh"
probe() { "$wine_run" "$probe_exe" "$@" | tr -d '\r'; }
# wait_for TITLE: until a window of that title is on the screen (20 s at most).
wait_for() {
    for _ in $(seq 100); do
        probe windows | grep -qxF "$1" && return 0
        sleep 0.2
    done
    return 1
}
gone() {
    for _ in $(seq 100); do
        probe windows | grep -qxF "$1" || return 0
        sleep 0.2
    done
    return 1
}
# The screen point in the middle of the control of the form showing TEXT.
centre_of() {
    local origin rect
    origin=$(probe origin TForm1)
    rect=$(probe controls TForm1 | awk -F'|' -v t="$1" '$2 == t { print $4; exit }')
    IFS=', ' read -r ox oy <<<"$origin"
    IFS=',' read -r l t w h <<<"$rect"
    echo "$((ox + l + w / 2)) $((oy + t + h / 2))"
}
click() {  # click TEXT: the left button on the control showing TEXT
    # shellcheck disable=SC2046
    xdotool mousemove $(centre_of "$1") click 1
    sleep 0.3
}
focus_form() {
    local id
    id=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1)
    [[ -n $id ]] && xdotool windowfocus "$id" 2>/dev/null
    sleep 0.3
}
box_text() { probe controls "$1" | awk -F'|' '$1 == "Static" && $2 != "" { print $2 }'; }
status_text() { probe controls TForm1 | awk -F'|' '$1 == "msctls_statusbar32" { print $2 }'; }
# Dismisses the box titled TITLE with the Enter key, as its OK button has the focus.
dismiss() {
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [[ -n $id ]] && xdotool windowfocus "$id" 2>/dev/null
    sleep 0.2
    xdotool key Return
    gone "$1"
}

cd "$work" || exit 1
cp "$samples/sao_complete.txt" "$samples/ppm_complete.txt" .
mkdir reference
(cd reference && "$linux_cli" --input "$work/sao_complete.txt" >/dev/null 2>err)
stars=$(sed -n 's/^Ready\.   Stars done:\([0-9]*\)$/\1/p' reference/err)

"$wine_run" "$program" >diagnostics.out &
program_pid=$!
check "the window comes up" wait_for Form1
focus_form

# --- At start ------------------------------------------------------------------
check "Start has the focus" test "$(probe focus TForm1)" = "Start"
check "the status bar is empty" test -z "$(status_text)"

# Tab goes round the tab stops in the form's order and comes back to Start.
expected=("Sorting at 0.1 magnitude  accuracy (best). " "ppm_complete.txt" "sao_complete.txt" "SAO catalogue"
          "140" "2016" "Power down after completion" "Start")
for want in "${expected[@]}"; do
    xdotool key Tab
    sleep 0.2
    check "Tab reaches '$want'" test "$(probe focus TForm1)" = "$want"
done

# The hints: the epoch box shows its own; a label shows none.
xdotool mousemove $(centre_of "2016")
sleep 1.2
check "the epoch box's hint" test "$(probe hint)" = \
    "Epoch will be used to calculate the star position for this year or part of the year."
xdotool mousemove $(centre_of "Hold F4  key  to stop")
sleep 1.2
check "a label shows no hint" test -z "$(probe hint)"

# --- Start and the Ready box -------------------------------------------------------
click "Start"
check "the Ready box comes up" wait_for Ready
check "the Ready box tells the count" test "$(box_text Ready)" = "Ready.   Stars done:$stars"
dismiss Ready
check "the same database as the Linux build" cmp -s sao_tavr.dat reference/sao_tavr.dat
check "the status bar keeps the last progress line" \
    test "$(status_text)" = "Now doing magnitude: 14.0 to 14.0    Stars done: $stars"
check "so does the caption" wait_for "Now doing magnitude: 14.0 to 14.0    Stars done: $stars"
check "diagnostics go to standard output, ending in CR LF" \
    test "$(grep -c $'^not found first spectrum letter:.\r$' diagnostics.out)" -gt 0

# --- A folder where the database goes ------------------------------------------
rm sao_tavr.dat
mkdir sao_tavr.dat
click "Start"
check "the error box comes up, titled tavirconv" wait_for tavirconv
check "the error box says File access denied." test "$(box_text tavirconv)" = "Cannot write sao_tavr.dat: File access denied."
dismiss tavirconv
rmdir sao_tavr.dat
click "Start"
check "after the error box the window runs again" wait_for Ready
dismiss Ready
check "and writes the database again" cmp -s sao_tavr.dat reference/sao_tavr.dat

# --- A catalogue name with letters outside ASCII, typed into the window --------
name="Katalog_äöü_Ωμέγα_星表.txt"
cp sao_complete.txt "$name"
rm sao_tavr.dat
probe set TForm1 1 "$name"
check "the name is in the SAO box" test -n "$(probe controls TForm1 | grep -F "Edit|$name|")"
click "Start"
check "the non-ASCII name is read" wait_for Ready
check "its count" test "$(box_text Ready)" = "Ready.   Stars done:$stars"
dismiss Ready
check "its database" cmp -s sao_tavr.dat reference/sao_tavr.dat

# --- F4 held at the end of a band ---------------------------------------------
{
    sed -n 1,44p sao_complete.txt
    for _ in $(seq 40); do sed -n '45,$p' sao_complete.txt; done
} >big.txt
(cd reference && "$linux_cli" --input "$work/big.txt" >/dev/null 2>&1 && mv sao_tavr.dat big.dat)
probe set TForm1 1 big.txt
focus_form
xdotool keydown F4
click "Start"
ended=no
for _ in $(seq 150); do
    if ! kill -0 "$program_pid" 2>/dev/null; then ended=yes; break; fi
    sleep 0.2
done
xdotool keyup F4
check "F4 held ends the program" test "$ended" = yes
wait "$program_pid"
status=$?
program_pid=
check "with exit status 0" test "$status" -eq 0
size=$(stat -c %s sao_tavr.dat)
check "the file holds the header and whole records" test $(((size - 111) % 11)) -eq 0
check "fewer than all bands" test "$size" -lt "$(stat -c %s reference/big.dat)"
check "the bands done are the Linux build's bytes" cmp -s -n "$size" sao_tavr.dat reference/big.dat

finish
