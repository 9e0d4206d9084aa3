#!/usr/bin/env bash
# End-to-end tests of tavirconv-cli over Tycho-2, UCAC4 and catalogues that
# a ReadMe describes, as the data centre ships them: folders of parts,
# compressed or not, read as one catalogue.
# Usage: catalogue_formats_test.sh PATH-TO-tavirconv-cli PATH-TO-make_catalogue_files SAMPLES-FOLDER
set -u
# shellcheck source=checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
cli=$(realpath "$1")
make_files=$(realpath "$2")
samples=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# --- Tycho-2: 4 parts and the two supplements, plain and compressed --------
"$make_files" tycho2 plain --records 3000 --parts 4 --seed 7
mkdir I259
for f in plain/*; do gzip -c "$f" >"I259/$(basename "$f").gz"; done
cp plain/ReadMe I259/
main=3000 suppl=$((3000 * 17588 / 2539913 + 3000 * 1146 / 2539913))

"$cli" --input I259 --limit 23.4 >out.txt 2>err.txt
check "tycho2 folder of gzip parts exit 0" test $? -eq 0
n=$(stars_in err.txt)
check "tycho2: every record a star" test "$n" = $((main + suppl))
check "tycho2: 225 bands" test "$(grep -c '^Now doing magnitude: ' err.txt)" -eq 225
check "tycho2: no rejected line" test "$(tail -n 1 err.txt)" = "Rejected star lines: none"
check "tycho2: no diagnostics" test ! -s out.txt
check "tycho2: nothing of a reading's progress in a file" bash -c "! grep -q 'Reading catalogue' err.txt"
check "tycho2: the database" test "$(size_of sao_tavr.dat)" -eq $((111 + 11 * n))
cp sao_tavr.dat gzip.dat
"$cli" inspect sao_tavr.dat >report.txt
check "tycho2: inspect finds it whole" test $? -eq 0
check "tycho2: inspect counts the stars" grep -q "^  stars       $n\$" report.txt
check "tycho2: inspect sees the colour classes" grep -qE '^  (O [0-9]+, )?B [0-9]+, A [0-9]+, F [0-9]+, G' report.txt

"$cli" --input plain --limit 23.4 >/dev/null 2>&1
check "tycho2: plain parts give the same database" cmp -s sao_tavr.dat gzip.dat
parts=()
for f in I259/suppl_1.dat.gz I259/suppl_2.dat.gz I259/tyc2.dat.0?.gz; do parts+=(--input "$f"); done
"$cli" "${parts[@]}" --limit 23.4 >/dev/null 2>&1
check "tycho2: the parts named one by one give the same database" cmp -s sao_tavr.dat gzip.dat
"$cli" --catalogue ppm --input I259 --limit 23.4 --step 25 >/dev/null 2>err.txt
check "tycho2 under the PPM kind" test "$(stars_in err.txt)" = "$n"
check "tycho2 under the PPM kind: its header" test "$(head -c 13 ppm_tavr.dat)" = "PPM catalogue"

# A torn last record: rejected, named by its file and line.
cp -r plain torn
head -c 100 plain/tyc2.dat.00 >>torn/tyc2.dat.03
"$cli" --input torn --step 25 --limit 23.4 --rejects rejects.txt >/dev/null 2>err.txt
check "tycho2 torn: exit 0" test $? -eq 0
check "tycho2 torn: counted" test "$(tail -n 1 err.txt)" = "Rejected star lines: 1 (listed in rejects.txt)"
check "tycho2 torn: named" test "$(cut -f 1,2 rejects.txt)" = "torn/tyc2.dat.03:751	record_length"

# --- UCAC4: UCAC4/u4b/z001 ... z900 and UCAC4/u4i/u4hpm.dat ------------------
"$make_files" ucac4 UCAC4 --records 30000 --fast-every 6000 --seed 7
"$cli" --catalogue ppm --input UCAC4 --limit 23.4 --step 1 --rejects rejects.txt >out.txt 2>err.txt
check "ucac4 folder exit 0" test $? -eq 0
m=$(stars_in err.txt)
rejected=$(wc -l <rejects.txt)
check "ucac4: every record a star or rejected" test $((m + rejected)) -eq 30000
check "ucac4: summary of records" test "$(tail -n 1 err.txt)" = "Rejected star records: $rejected (listed in rejects.txt)"
check "ucac4: the fast stars found their motion" bash -c "! grep -q 'J2000 position' err.txt"
check "ucac4: rejects name the zone file and record, with the record in hexadecimal" \
    test "$(grep -cE '^UCAC4/u4b/z[0-9]{3}:[0-9]+	magnitude	[0-9a-f]{156}$' rejects.txt)" -eq "$rejected"
cp ppm_tavr.dat zones.dat
"$cli" --catalogue ppm --input UCAC4/u4b --limit 23.4 --step 1 >/dev/null 2>&1
check "ucac4: the u4b folder gives the same database" cmp -s ppm_tavr.dat zones.dat
mv UCAC4/u4i/u4hpm.dat hpm.dat
"$cli" --catalogue ppm --input UCAC4 --limit 23.4 --step 1 >/dev/null 2>err.txt
fast=$(grep -c . hpm.dat)
check "ucac4 without u4hpm.dat: the fast stars counted" \
    grep -q "^Stars at their J2000 position, their motion not found in u4hpm.dat: $((fast - 1))\$" err.txt
mv hpm.dat UCAC4/u4i/u4hpm.dat

# A zone file cut short: its last record rejected, by its place.
cp UCAC4/u4b/z450 z450
head -c 40 z450 >>z450
"$cli" --input z450 --format ucac4 --rejects rejects.txt --step 25 >/dev/null 2>err.txt
records=$(( $(size_of UCAC4/u4b/z450) / 78 ))
check "ucac4 torn zone: named" test "$(cut -f 1,2 rejects.txt)" = "z450:$((records + 1))	record_length"
check "ucac4 torn zone: its bytes" test "$(cut -f 3 rejects.txt)" = "$(head -c 40 z450 | od -An -v -tx1 | tr -d ' \n')"
"$cli" --input z450 --step 25 >/dev/null 2>err.txt
check "a zone file of no whole records is no UCAC4 unless asked" grep -q '^Rejected star lines' err.txt

# --- A catalogue described by its ReadMe: a folder with the data file gzip'd -
"$make_files" hipparcos hipplain --records 3000 --seed 3
mkdir I239
cp hipplain/ReadMe I239/
gzip -c hipplain/hip_main.dat >I239/hip_main.dat.gz
"$cli" --input I239 --limit 23.4 --rejects rejects.txt >out.txt 2>err.txt
check "readme folder exit 0" test $? -eq 0
n=$(stars_in err.txt)
rejected=$(wc -l <rejects.txt)
check "readme: every record a star or rejected" test $((n + rejected)) -eq 3000
check "readme: records without a position or a magnitude are rejected" test "$rejected" -gt 0
check "readme: the magnitude used is said" grep -qx 'Magnitudes: Vmag' err.txt
check "readme: the positions' epoch is said" grep -qx 'Positions of epoch 1991.25, as the ReadMe says' err.txt
check "readme: rejects name the file, the line and the label" \
    bash -c "cut -f 1,2 rejects.txt | grep -qvE '^I239/hip_main.dat.gz:[0-9]+	(RAdeg|DEdeg|Vmag)$' && exit 1 || exit 0"
"$cli" inspect sao_tavr.dat >report.txt
check "readme: inspect finds it whole" test $? -eq 0
check "readme: inspect sees the spectral classes" grep -qE '^  (O [0-9]+, )?B [0-9]+, A [0-9]+, F [0-9]+, G' report.txt
mv sao_tavr.dat readme.dat
"$cli" --input hipplain/hip_main.dat --limit 23.4 >/dev/null 2>&1
check "readme: the plain data file named alone gives the same database" cmp -s sao_tavr.dat readme.dat
sed -i 's/(ICRS, Epoch=J1991.25)/(ICRS)/' hipplain/ReadMe
"$cli" --input hipplain --limit 23.4 >/dev/null 2>err.txt
check "readme without an epoch: exit 1" test $? -eq 1
check "readme without an epoch: says how to give it" grep -q -- '--position-epoch' err.txt
"$cli" --input hipplain --limit 23.4 --position-epoch 1991.25 >/dev/null 2>&1
check "readme without an epoch, given it: the same database" cmp -s sao_tavr.dat readme.dat
rm -f sao_tavr.dat readme.dat rejects.txt

# --- What --format cds cannot read, in words that say why ------------------
mkdir I131A
cp "$samples/sao_complete.txt" I131A/sao.dat
printf 'I/131A      SAO Star Catalog J2000       (made up for tests)\n\nByte-by-byte Description of file: sao.dat\n%s\n' \
    '   1-  6  I6    ---     SAO       SAO number' >I131A/ReadMe
"$cli" --format cds --input I131A/sao.dat >/dev/null 2>err.txt
check "--format cds on the SAO catalogue's own file: exit 1" test $? -eq 1
check "--format cds on the SAO catalogue's own file: read in its layout" \
    grep -q "^sao.dat is of I/131A .*, which this program reads in its fixed-column layout, not by its ReadMe" err.txt
"$cli" --input I131A/sao.dat >/dev/null 2>err.txt
check "the SAO catalogue's own file beside its ReadMe converts" test $? -eq 0
"$cli" --format cds --input - <hipplain/hip_main.dat >/dev/null 2>err.txt
check "--format cds on standard input: exit 1" test $? -eq 1
check "--format cds on standard input: said so" \
    grep -q "^A catalogue described by a ReadMe cannot be read from standard input" err.txt
rm -f sao_tavr.dat

# --- What cannot be read as one catalogue --------------------------------
mkdir empty
cp "$samples/sao_complete.txt" sao_complete.txt
printf 'an old database' >sao_tavr.dat
for args in "--input empty" "--input I259 --input sao_complete.txt" "--input sao_complete.txt --input I259/tyc2.dat.00.gz" \
            "--input I259 --input UCAC4/u4b/z001"; do
    # shellcheck disable=SC2086
    "$cli" $args >/dev/null 2>err.txt
    check "'$args' exit 1" test $? -eq 1
    check "'$args' names the file" grep -q '^Error reading file: ' err.txt
    check "'$args' keeps the old database" test "$(cat sao_tavr.dat)" = "an old database"
done
"$cli" --format tycho2 --input sao_complete.txt --step 25 >/dev/null 2>err.txt
check "an SAO catalogue read as Tycho-2: every line rejected" \
    test "$(tail -n 1 err.txt)" = "Rejected star lines: $(wc -l <sao_complete.txt)"
"$cli" --input sao_complete.txt --rejects I259/rejects.txt >/dev/null 2>err.txt
check "the rejects file may be written beside a catalogue" test $? -eq 0
"$cli" --input I259 --rejects I259/rejects.txt >/dev/null 2>err.txt
check "the rejects file may not be in a catalogue folder" test $? -eq 2
"$cli" --format tycho3 >/dev/null 2>err.txt
check "an unknown format is a usage error" test $? -eq 2

finish
