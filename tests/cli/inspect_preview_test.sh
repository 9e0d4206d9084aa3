#!/usr/bin/env bash
# End-to-end tests of tavirconv-cli's commands: convert spelled out, inspect
# and preview, run as a user would.
# Usage: inspect_preview_test.sh CLI SAMPLES-FOLDER BRIGHT-STARS-CATALOGUE [CLI-WITHOUT-PREVIEW]
set -u
# shellcheck source=checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
cli=$(realpath "$1")
samples=$(realpath "$2")
bright=$(realpath "$3")
without_preview=${4:+$(realpath "$4")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# The width that a PNG file's header gives, or nothing for a file that is not a PNG.
png_width() {
    [[ $(head -c 8 "$1" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || return 0
    od -An -tu1 -j16 -N4 "$1" | awk '{ print ((($1 * 256) + $2) * 256 + $3) * 256 + $4 }'
}

cp "$samples/sao_complete.txt" "$samples/ppm_complete.txt" .

# --- The command line --------------------------------------------------------
"$cli" >/dev/null 2>&1
cp sao_tavr.dat plain.dat
"$cli" convert >/dev/null 2>err.txt
check "convert exit 0" test $? -eq 0
check "convert writes what no command writes" cmp -s sao_tavr.dat plain.dat
"$cli" --catalogue ppm convert --step 25 >/dev/null 2>err.txt
check "options before and after convert both count" test "$(grep -c '^Now doing' err.txt)" -eq 1
check "options before convert choose the catalogue" test -s ppm_tavr.dat
"$cli" --help >out.txt 2>&1
check "--help exit 0" test $? -eq 0
for command in convert inspect preview; do
    check "--help lists $command" grep -qE "^  $command +[a-z]" out.txt
done
"$cli" inspect --help >out.txt 2>&1
check "inspect --help" grep -q '^Usage: tavirconv-cli inspect' out.txt
for args in "inspect" "inspect a.dat b.dat" "inspect --bogus a.dat" "--epoch 2000 inspect sao_tavr.dat" \
    "preview sao_tavr.dat" "preview -o x.png" "preview sao_tavr.dat -o x.png --width 100" \
    "preview sao_tavr.dat -o x.png --width 16x" "preview sao_tavr.dat -o x.png --projection mercator" \
    "preview sao_tavr.dat -o x.png --limit 6.05" "frobnicate"; do
    # shellcheck disable=SC2086
    "$cli" $args >/dev/null 2>err.txt
    check "'$args' exit 2" test $? -eq 2
    check "'$args' explains" grep -q '^tavirconv-cli: ' err.txt
done
check "no picture from a usage error" test ! -e x.png

# --- inspect: the run's count and step ---------------------------------------
for step in 0.1 1 3 25; do
    "$cli" --step "$step" --limit 23.4 >/dev/null 2>err.txt
    n=$(stars_in err.txt)
    "$cli" inspect sao_tavr.dat >report.txt 2>&1
    check "step $step: inspect exit 0" test $? -eq 0
    check "step $step: the run's count" grep -q "^  stars       $n\$" report.txt
    check "step $step: the step found" grep -q "^  order       .*(step $step)" report.txt
    check "step $step: no fault" grep -q '^Whole: no fault found$' report.txt
done
check "report names the catalogue" grep -q '^  catalogue   SAO$' report.txt
check "report shows the epoch as stored" grep -q '^  epoch       "2016", as stored$' report.txt
check "report has the magnitude table" grep -q '^Stars per whole magnitude$' report.txt

# --- inspect --records: three bright stars at their published places --------
mkdir bright && cd bright || exit 1
"$cli" --input "$bright" --epoch 2000 >/dev/null 2>err.txt
check "bright stars converted" test "$(stars_in err.txt)" = 3
"$cli" inspect --records sao_tavr.dat >records.tsv
check "records exit 0" test $? -eq 0
check "records heading" test "$(head -n 1 records.tsv)" = "$(printf 'index\tnumber\tra_hms\tra_deg\tdec_dms\tdec_deg\tmagnitude\tspectral')"
# number, RA and Dec in degrees (ICRS, J2000), magnitude, spectral type
while read -r number ra dec magnitude type; do
    line=$(awk -F'\t' -v n="$number" '$2 == n' records.tsv)
    check "SAO $number is there" test -n "$line"
    offset=$(awk -F'\t' -v ra="$ra" -v dec="$dec" '{
        pi = atan2(0, -1); dra = ($4 - ra) * cos(dec * pi / 180); ddec = $6 - dec
        printf "%.3f", sqrt(dra * dra + ddec * ddec) * 3600 }' <<<"$line")
    check "SAO $number within 1 arcsecond (off by $offset)" awk -v o="$offset" 'BEGIN { exit !(o < 1) }'
    check "SAO $number magnitude and type" test "$(cut -f7,8 <<<"$line")" = "$(printf '%s\t%s' "$magnitude" "$type")"
done <<'EOF'
151881 101.2871553 -16.7161159 -1.5 A1
67174 279.2347348 38.7836889 0.0 A0
308 37.9545607 89.2641090 2.0 F7
EOF
"$cli" inspect sao_tavr.dat >report.txt
check "Sirius is the brightest" grep -A1 '^    index' report.txt | grep -q ' 151881 '
cd .. || exit 1

# --- inspect: damaged files ----------------------------------------------------
"$cli" >/dev/null 2>err.txt
n=$(stars_in err.txt)
head -c -1 sao_tavr.dat >torn.dat
"$cli" inspect torn.dat >report.txt 2>&1
check "truncated copy exit 1" test $? -eq 1
check "truncated copy: the torn record's byte" grep -q "^Damaged: fault at byte $((111 + 11 * (n - 1))): record $((n - 1)) is torn" report.txt
"$cli" inspect --records torn.dat >records.tsv 2>err.txt
check "records of a truncated copy exit 1" test $? -eq 1
check "records of a truncated copy: every whole record" test "$(wc -l <records.tsv)" -eq "$n"
check "records of a truncated copy: the fault on standard error" grep -q "fault at byte $((111 + 11 * (n - 1)))" err.txt
{ head -c $((111 + 11 + 9)) sao_tavr.dat; printf '\353'; tail -c +$((111 + 11 + 11)) sao_tavr.dat; } >bad_magnitude.dat
"$cli" inspect bad_magnitude.dat >report.txt 2>&1
check "magnitude 0xEB exit 1" test $? -eq 1
check "magnitude 0xEB named with its byte" grep -q "^Damaged: fault at byte 131: record 1 has the magnitude byte 0xEB" report.txt
mkdir other && { printf 'PPM'; tail -c +4 sao_tavr.dat; } >other/sao_tavr.dat
"$cli" inspect other/sao_tavr.dat >report.txt 2>&1
check "PPM header in sao_tavr.dat exit 1" test $? -eq 1
check "PPM header in sao_tavr.dat named" grep -q "^Damaged: fault at byte 0: the header is the PPM catalogue's" report.txt
: >empty.dat
"$cli" inspect empty.dat >report.txt 2>&1
check "empty file exit 1" test $? -eq 1
check "empty file named" grep -q "^Damaged: fault at byte 0: the file is 0 bytes long, shorter than the 111-byte header" report.txt
"$cli" inspect no_such.dat >/dev/null 2>err.txt
check "missing database exit 1" test $? -eq 1
check "missing database message" test "$(cat err.txt)" = "tavirconv-cli: cannot read no_such.dat: File not found."

# --- preview -------------------------------------------------------------------
"$cli" --limit 23.4 >/dev/null 2>&1
"$cli" preview sao_tavr.dat -o sky.png 2>err.txt
check "preview exit 0" test $? -eq 0
check "preview: a PNG 1600 pixels wide" test "$(png_width sky.png)" = 1600
check "preview: not a blank picture" test "$(size_of sky.png)" -gt 20000
"$cli" preview sao_tavr.dat -o sky.png --projection equirectangular --width 800 --limit 6 2>err.txt
check "equirectangular preview exit 0" test $? -eq 0
check "preview: the asked width" test "$(png_width sky.png)" = 800
cp sao_complete.txt kept.txt
for target in kept.txt sao_tavr.dat; do
    cp "$target" before
    "$cli" preview sao_tavr.dat -o "$target" 2>err.txt
    check "preview over $target exit 2" test $? -eq 2
    check "preview leaves $target as it was" cmp -s "$target" before
    check "preview says why" grep -q "is not a PNG picture; it is left as it is" err.txt
done
"$cli" preview torn.dat -o torn.png 2>err.txt
check "preview of a truncated copy exit 1" test $? -eq 1
check "preview of a truncated copy still draws" test "$(png_width torn.png)" = 1600
"$cli" preview empty.dat -o empty.png 2>err.txt
check "preview of an empty file exit 1" test $? -eq 1
check "no picture of an empty file" test ! -e empty.png

# --- Cairo, loaded for a preview alone ------------------------------------------
# The program does not link it; a conversion and an inspection never load it,
# by the dynamic linker's own account of the files it opens; a preview does.
opened_files() {  # opened_files COMMAND...: the shared objects its run opened
    rm -f "$work"/ld.*
    LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$@" >/dev/null 2>&1
    sed -n 's/^[[:space:]]*[0-9]*:[[:space:]]*file=\([^ ]*\) .*/\1/p' "$work"/ld.* | sort -u
    rm -f "$work"/ld.*
}
check "the program does not link Cairo" bash -c "! readelf -d '$cli' | grep NEEDED | grep -q cairo"
opened_files "$cli" --limit 23.4 >opened.txt
check "the dynamic linker's account is read" grep -q 'libc\.so' opened.txt
check "a conversion loads no Cairo" bash -c '! grep -q cairo opened.txt'
opened_files "$cli" inspect sao_tavr.dat >opened.txt
check "an inspection loads no Cairo" bash -c '! grep -q cairo opened.txt'
opened_files "$cli" preview sao_tavr.dat -o sky.png >opened.txt
check "a preview loads the Cairo canvas" grep -q 'canvas-cairo' opened.txt
check "and Cairo with it" grep -q 'libcairo' opened.txt
# The program without its library folder: converting and inspecting work
# as ever; a preview says what it misses, and writes nothing.
mkdir -p moved/bin
cp "$cli" moved/bin/
moved=$work/moved/bin/$(basename "$cli")
(cd moved && "$moved" --limit 23.4 --input ../sao_complete.txt >/dev/null 2>&1)
check "a program without its library folder converts" cmp -s moved/sao_tavr.dat sao_tavr.dat
"$moved" inspect sao_tavr.dat >/dev/null 2>&1
check "and inspects" test $? -eq 0
"$moved" preview sao_tavr.dat -o moved.png 2>err.txt
check "its preview exit 1" test $? -eq 1
check "its preview names what is missing" \
    grep -q "^tavirconv-cli: the drawing library Cairo cannot be loaded: .*canvas-cairo.*; no picture written$" err.txt
check "and writes no picture" test ! -e moved.png

if [[ -n $without_preview ]]; then
    "$without_preview" preview sao_tavr.dat -o none.png 2>err.txt
    check "preview not in this build exit 2" test $? -eq 2
    check "preview not in this build says so" grep -q "preview is not in this build" err.txt
    check "no picture without preview" test ! -e none.png
    "$without_preview" inspect sao_tavr.dat >/dev/null
    check "inspect without preview still works" test $? -eq 0
fi

finish
