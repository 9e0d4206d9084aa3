#!/usr/bin/env bash
# End-to-end tests of tavirconv-cli, run as a user would.
# Usage: cli_test.sh PATH-TO-tavirconv-cli SAMPLES-FOLDER
set -u
# shellcheck source=checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
cli=$(realpath "$1")
samples=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

cp "$samples/sao_complete.txt" "$samples/ppm_complete.txt" .

# Defaults: SAO, sao_complete.txt, epoch 2016, limit 14.0, step 0.1.
"$cli" >out.txt 2>err.txt
check "defaults exit 0" test $? -eq 0
n=$(stars_in err.txt)
check "defaults report a star count" test -n "$n"
check "defaults write 132 progress lines" test "$(grep -c '^Now doing magnitude: ' err.txt)" -eq 132
check "first progress line" test "$(sed -n 1p err.txt)" = "Now doing magnitude: -2.0 to 1.0    Stars done: $(sed -n 1p err.txt | sed 's/.*done: //')"
check "last band is 14.0 to 14.0" grep -q "^Now doing magnitude: 14.0 to 14.0    Stars done: $n\$" err.txt
check "database is header plus records" test "$(size_of sao_tavr.dat)" -eq $((111 + 11 * ${n:-0}))
check "header names catalogue and epoch" test "$(head -c 40 sao_tavr.dat)" = "SAO catalogue, equinox J2000, epoch=2016"
check "diagnostics end in CR LF" test "$(grep -c $'^not found first spectrum letter:.\r$' out.txt)" -eq "$(wc -l <out.txt)"
check "diagnostics come once per band" test $(( $(wc -l <out.txt) % 132 )) -eq 0
check "some diagnostics" test "$(wc -l <out.txt)" -gt 0
cp sao_tavr.dat defaults.dat

# Unknown spectral letters at both ends of a catalogue of some 18,000 stars:
# a hundred x at the start go out through the buffer, four hundred y at the
# end in one large piece, after them; and every band repeats the same lines.
letter() { tail -n +45 sao_complete.txt | sed "s/^\(.\{60\}\)./\1$1/"; }
{ head -n 44 sao_complete.txt; letter x | head -n 100
  for copy in $(seq 45); do letter K; done; letter y; } >letters.txt
"$cli" --input letters.txt --step 25 >out.txt 2>/dev/null
check "unknown letters exit 0" test $? -eq 0
check "unknown letters: the x lines, then the y lines" \
    test "$(sed 's/.*letter://' out.txt | tr -d '\r' | uniq -c | awk '{ printf "%s", $2 }')" = xy
check "unknown letters: over a hundred y" test "$(grep -c 'letter:y' out.txt)" -gt 120
"$cli" --input letters.txt >out.txt 2>/dev/null
per_band=$(( $(wc -l <out.txt) / 132 ))
check "unknown letters: 132 bands of them" test "$(wc -l <out.txt)" -eq $((per_band * 132))
check "unknown letters: the same lines in every band" \
    bash -c "for band in \$(seq 132); do head -n $per_band out.txt; done | cmp -s - out.txt"

# Every step gives the same stars, only ordered differently; step 0.1 spelled out is the default.
"$cli" --step 0.1 --limit 14.0 --epoch 2016 --catalogue sao --input sao_complete.txt >/dev/null 2>&1
check "explicit defaults give the same file" cmp -s sao_tavr.dat defaults.dat
for step in 1 3 25; do
    "$cli" --step "$step" >/dev/null 2>err.txt
    check "step $step exit 0" test $? -eq 0
    check "step $step same count" test "$(stars_in err.txt)" = "$n"
    check "step $step same records" test "$(tail -c +112 sao_tavr.dat | od -An -v -tx1 -w11 | sort | md5sum)" = \
        "$(tail -c +112 defaults.dat | od -An -v -tx1 -w11 | sort | md5sum)"
done

# PPM, with the options in the = form.
"$cli" --catalogue=ppm --limit=23.4 --step=25 --epoch=" 2016" >/dev/null 2>err.txt
check "ppm exit 0" test $? -eq 0
m=$(stars_in err.txt)
check "ppm two bands" test "$(grep -c '^Now doing' err.txt)" -eq 2
check "ppm database size" test "$(size_of ppm_tavr.dat)" -eq $((111 + 11 * ${m:-0}))
check "ppm header keeps the epoch as typed" test "$(head -c 41 ppm_tavr.dat)" = "PPM catalogue, equinox J2000, epoch= 2016"

# An invalid epoch: exit 2, a message naming it, the database untouched.
cp defaults.dat sao_tavr.dat
for epoch in "20l6" "2016 " ""; do
    "$cli" --epoch "$epoch" >/dev/null 2>err.txt
    check "epoch '$epoch' exit 2" test $? -eq 2
    check "epoch '$epoch' named" grep -qF "\"$epoch\"" err.txt
    check "epoch '$epoch' leaves the database" cmp -s sao_tavr.dat defaults.dat
done

# Usage errors.
for args in "--bogus" "--limit 1.9" "--limit 23.5" "--limit 14.05" "--limit abc" "--step 2" "--catalogue xyz" "--input"; do
    # shellcheck disable=SC2086
    "$cli" $args >/dev/null 2>err.txt
    check "'$args' exit 2" test $? -eq 2
    check "'$args' explains" test -s err.txt
done
"$cli" --help >out.txt 2>&1
check "--help exit 0" test $? -eq 0
check "--help shows usage" grep -q '^Usage: tavirconv-cli' out.txt
"$cli" --version >out.txt 2>&1
check "--version" grep -q '^tavirconv-cli [0-9]' out.txt

# A catalogue that cannot be read: exit 1, the caption's text, nothing written.
"$cli" --input missing.txt >out.txt 2>err.txt
check "missing catalogue exit 1" test $? -eq 1
check "missing catalogue message" test "$(cat err.txt)" = "Error reading file: missing.txt"
check "missing catalogue leaves the database" cmp -s sao_tavr.dat defaults.dat
mkdir folder.txt
"$cli" --input folder.txt >/dev/null 2>err.txt
check "folder as catalogue exit 1" test $? -eq 1
check "folder as catalogue leaves the database" cmp -s sao_tavr.dat defaults.dat

# Ctrl-C stops at the end of the band: exit 130, a valid file with whole bands.
# The run ends with the count of rejected star lines; --rejects lists them.
"$cli" --rejects rejects.tsv >/dev/null 2>err.txt
check "rejects exit 0" test $? -eq 0
rejected=$(wc -l <rejects.tsv)
check "the sample has rejected lines" test "$rejected" -gt 0
check "the count ends standard error" test "$(tail -n 1 err.txt)" = "Rejected star lines: $rejected (listed in rejects.tsv)"
check "rejects are LINE TAB FIELD TAB TEXT" test "$(grep -cP '^[0-9]+\t[a-z_]+\t' rejects.tsv)" -eq "$rejected"
first=$(head -n 1 rejects.tsv)
check "a reject's text is its catalogue line" test "$(cut -f3- <<<"$first")" = "$(sed -n "$(cut -f1 <<<"$first")p" sao_complete.txt | tr -d '\r')"
check "no rejects in a clean catalogue" bash -c "head -n 50 sao_complete.txt | \"$cli\" --input - --rejects none.tsv 2>&1 >/dev/null | tail -n 1 | grep -qx 'Rejected star lines: none' && test ! -s none.tsv"
"$cli" --rejects sao_complete.txt >/dev/null 2>err.txt
check "rejects file may not be the catalogue" test $? -eq 2
check "the catalogue is untouched" cmp -s sao_complete.txt "$samples/sao_complete.txt"
"$cli" --rejects sao_tavr.dat >/dev/null 2>err.txt
check "rejects file may not be the database" test $? -eq 2

# Standard input and gzip give the same database as the file itself.
cp defaults.dat expected.dat
"$cli" --input - <sao_complete.txt >/dev/null 2>err.txt
check "standard input exit 0" test $? -eq 0
check "standard input gives the same file" cmp -s sao_tavr.dat expected.dat
gzip -c sao_complete.txt >part.gz
gzip -c /dev/null >>part.gz
"$cli" --input part.gz >/dev/null 2>err.txt
check "gzip exit 0" test $? -eq 0
check "gzip gives the same file" cmp -s sao_tavr.dat expected.dat
gzip -dc part.gz | gzip -c | "$cli" --input - >/dev/null 2>err.txt
check "gzip through standard input" cmp -s sao_tavr.dat expected.dat
head -c 3000 part.gz >cut.gz
"$cli" --input cut.gz >/dev/null 2>err.txt
check "cut-short gzip exit 1" test $? -eq 1
check "cut-short gzip message" grep -qx "Error reading file: cut.gz" err.txt
check "cut-short gzip keeps the old database" cmp -s sao_tavr.dat expected.dat

# Standard output is a pipe that is read only after the signal, so the
# converter is surely inside its first band when it arrives.
{
    head -n 44 sao_complete.txt
    line=$(sed -n 45p sao_complete.txt)
    line="${line:0:60}x1${line:62}"
    for _ in $(seq 20000); do printf '%s\n' "$line"; done
} >big.txt
mkfifo diag.fifo
"$cli" --input big.txt >diag.fifo 2>err.txt &
pid=$!
exec 3<diag.fifo
head -c 1 <&3 >/dev/null
kill -INT "$pid"
cat <&3 >/dev/null
exec 3<&-
wait "$pid"
status=$?
check "Ctrl-C exit 130" test "$status" -eq 130
check "Ctrl-C shows no Ready" test -z "$(stars_in err.txt)"
check "Ctrl-C leaves whole records" test $(( ($(size_of sao_tavr.dat) - 111) % 11 )) -eq 0
done_bands=$(grep -c '^Now doing' err.txt)
check "Ctrl-C stops after the first band" test "$done_bands" -eq 0

finish
