#!/usr/bin/env bash
# A gdiplus.dll planted beside the programs, under Wine told to take a DLL
# beside a program before its own (gdiplus=n,b), as Windows does for a DLL
# that is not among its known DLLs. First, that the plant would be caught:
# win_probe, asking for gdiplus.dll the ordinary way from that folder, gets
# it. Then neither program loads it: tavirconv-cli.exe's --version, a
# conversion, inspect and preview (whose picture is drawn all the same, with
# the system's GDI+), and the window program coming up and closing. Last,
# with no GDI+ at all (gdiplus disabled): the command line still converts,
# and preview says that GDI+ cannot be loaded and writes no picture.
#
# Usage: planted_dll_test.sh WINE-RUN PLANTED-DLL WIN-PROBE-EXE SAMPLE FOLDER
#        planted_dll_test.sh WINE-RUN PLANTED-DLL WIN-PROBE-EXE SAMPLE CLI-EXE WINDOW-EXE
# FOLDER holds both programs (an installed copy): the DLL is planted there
# and taken away again at the end. Otherwise the two programs are copied
# into a folder of the test's own, as if unpacked there from the zip.
set -u
wine_run=$(realpath "$1")
planted=$(realpath "$2")
probe_exe=$(realpath "$3")
sample=$(realpath "$4")
work=$(mktemp -d "${TMPDIR:-/tmp}/tavirconv-planted-XXXXXX")
if (($# == 5)); then
    folder=$(realpath "$5")
else
    folder=$work/downloads
    mkdir "$folder"
    cp "$5" "$6" "$folder/"
fi
window_pid=
trap '[[ -n $window_pid ]] && kill "$window_pid" 2>/dev/null
      rm -f "$folder/gdiplus.dll" "$folder/planted-dll-loaded" "$folder/win_probe.exe"; rm -rf "$work"' EXIT

# shellcheck source=../cli/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../cli/checks.sh"
probe() { "$wine_run" "$probe_exe" "$@" | tr -d '\r'; }
marker=$folder/planted-dll-loaded
cp "$planted" "$folder/gdiplus.dll"
cp "$probe_exe" "$folder/win_probe.exe"
cd "$work" || exit 1
cp "$sample" catalogue.txt

got=$(WINEDLLOVERRIDES=gdiplus=n,b "$wine_run" "$folder/win_probe.exe" load gdiplus.dll 2>/dev/null | tr -d '\r')
check "a program that imports gdiplus.dll from this folder would get the plant ($got)" test -e "$marker"

# Each run of the command line, with a DLL beside the program first. A
# program that calls into the plant crashes there, and Wine's crash dialog
# would keep it waiting: 2 minutes at most.
while IFS='|' read -r what arguments; do
    read -ra words <<<"$arguments"
    rm -f "$marker"
    WINEDLLOVERRIDES=gdiplus=n,b timeout 120 "$wine_run" "$folder/tavirconv-cli.exe" "${words[@]}" >out 2>err
    check "$what: exit 0" test $? -eq 0
    check "$what: the planted gdiplus.dll is not loaded" test ! -e "$marker"
done <<'RUNS'
--version|--version
a conversion|--input catalogue.txt
inspect|inspect sao_tavr.dat
preview|preview sao_tavr.dat -o sky.png
RUNS
check "preview writes its picture with the system's GDI+" \
    test "$(head -c 8 sky.png | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a

# The window program: up, and closed again.
rm -f "$marker"
WINEDLLOVERRIDES=gdiplus=n,b "$wine_run" "$folder/tavirconv.exe" >/dev/null 2>&1 &
window_pid=$!
shown=no
for _ in $(seq 100); do
    if probe windows | grep -qxF Form1; then shown=yes; break; fi
    sleep 0.2
done
check "the window comes up" test $shown = yes
probe close TForm1
for _ in $(seq 100); do
    kill -0 "$window_pid" 2>/dev/null || break
    sleep 0.2
done
wait "$window_pid"
check "and closes with exit status 0" test $? -eq 0
window_pid=
check "the window program does not load the planted gdiplus.dll" test ! -e "$marker"

# No GDI+ at all.
rm -f sky.png
WINEDLLOVERRIDES=gdiplus= "$wine_run" "$folder/tavirconv-cli.exe" --input catalogue.txt >/dev/null 2>&1
check "without GDI+ the command line converts" test $? -eq 0
WINEDLLOVERRIDES=gdiplus= "$wine_run" "$folder/tavirconv-cli.exe" preview sao_tavr.dat -o sky.png >/dev/null 2>err
check "preview without GDI+: exit 1" test $? -eq 1
check "saying that GDI+ cannot be loaded" grep -q '^tavirconv-cli: the drawing library GDI+ cannot be loaded: ' err
check "and no picture" test ! -e sky.png
finish
