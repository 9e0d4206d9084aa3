#!/usr/bin/env bash
# End-to-end tests of tavirconv-cli over tables with named columns: a folder
# of Gaia DR3 bulk parts as the archive ships them (gzip'd ECSV), an archive
# query's result, and the catalogue service's TSV export.
# Usage: table_formats_test.sh PATH-TO-tavirconv-cli PATH-TO-make_catalogue_files
set -u
# shellcheck source=checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
cli=$(realpath "$1")
make_files=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# --- Gaia DR3 bulk parts: 3 gzip'd parts and the archive's checksum list ---
"$make_files" gaia plain --records 4500 --parts 3 --seed 5
mkdir gaia
for f in plain/*.csv; do gzip -c "$f" >"gaia/$(basename "$f").gz"; done
printf '0123456789abcdef  GaiaSource_000000-001499.csv.gz\n' >gaia/_MD5SUM.txt
# The rows without a BP - RP (all generated colours are within -0.5 to 5.0).
no_colour=$(cat plain/*.csv | awk -F, '/^#/ || /^solution_id/ { next } $87 == "null" { n++ } END { print n + 0 }')

"$cli" --input gaia --limit 23.4 --step 25 >out.txt 2>err.txt
check "gaia folder of gzip parts exit 0" test $? -eq 0
check "gaia: every row a star" test "$(stars_in err.txt)" = 4500
check "gaia: V from G and BP-RP, said so" grep -q "^Magnitudes: V from phot_g_mean_mag and bp_rp (Gaia DR3's Johnson-Cousins relation)$" err.txt
check "gaia: the stars whose V is G counted" grep -q "^Stars whose V is their G, without a bp_rp from -0.5 to 5.0: $no_colour\$" err.txt
check "gaia: the positions' epoch named" grep -q "^Positions at the epoch of each row's ref_epoch, else of 2016.0\$" err.txt
check "gaia: no rejected line" test "$(tail -n 1 err.txt)" = "Rejected star lines: none"
"$cli" inspect --records sao_tavr.dat >records.txt
# Step 25 keeps the rows' order: each part numbers its rows from 1, its
# ECSV header and header row not counted.
check "gaia: each part's rows numbered from 1" \
    test "$(awk -F'\t' 'NR > 1 { print $2 }' records.txt | awk '$1 == 1' | wc -l)" -eq 3
check "gaia: the last row of a part is 1500" test "$(awk -F'\t' 'NR == 1501 { print $2 }' records.txt)" = 1500
first_ra=$(awk -F, '/^[0-9]/ { print $6; exit }' plain/GaiaSource_000000-001499.csv)
check "gaia: the first position is the first row's" \
    awk -F'\t' -v ra="$first_ra" 'NR == 2 { d = $4 - ra; exit !(d < 1e-5 && d > -1e-5) }' records.txt
cp sao_tavr.dat all.dat

# --limit 14: only the stars it admits, as many as the whole run had that
# bright, and the same records.
"$cli" --input gaia --limit 14 --step 25 >/dev/null 2>err.txt
bright=$(awk -F'\t' 'NR > 1 && $7 <= 14.0' records.txt | wc -l)
check "gaia --limit 14: the bright ones" test "$(stars_in err.txt)" = "$bright"
check "gaia --limit 14: fewer than all" test "$bright" -lt 4500
check "gaia --limit 14: their records" \
    test "$("$cli" inspect --records sao_tavr.dat | awk -F'\t' 'NR > 1 { print $2, $3, $7 }' | md5sum)" = \
         "$(awk -F'\t' 'NR > 1 && $7 <= 14.0 { print $2, $3, $7 }' records.txt | md5sum)"
"$cli" --input plain --limit 23.4 --step 25 >/dev/null 2>&1
check "gaia: plain parts give the same database" cmp -s sao_tavr.dat all.dat
"$cli" --input gaia/GaiaSource_003000-004499.csv.gz --input gaia/GaiaSource_000000-001499.csv.gz --step 25 \
    --limit 23.4 >/dev/null 2>err.txt
check "gaia: parts named one by one" test "$(stars_in err.txt)" = 3000

# --- An archive result of every column: the 152 names' header row (wider
# than the bytes a format's recognition looks at) and no comment lines ---
grep -v '^#' plain/GaiaSource_000000-001499.csv >select_star.csv
gzip -c select_star.csv >select_star.csv.gz
"$cli" --input plain/GaiaSource_000000-001499.csv --limit 23.4 --step 25 >/dev/null 2>&1
cp sao_tavr.dat part.dat
for result in select_star.csv select_star.csv.gz; do
    "$cli" --input "$result" --limit 23.4 --step 25 >/dev/null 2>err.txt
    check "$result: recognised, every row a star" test "$(stars_in err.txt)" = 1500
    check "$result: the part's database" cmp -s sao_tavr.dat part.dat
done

# --- An archive query's result: columns in the query's order, empty values -
"$make_files" gaia-result . --records 2000 --seed 3
empty=$(awk -F, 'NR > 1 && $7 == "" { n++ } END { print n + 0 }' result.csv)
"$cli" --input result.csv --limit 23.4 --step 25 >/dev/null 2>err.txt
check "archive result exit 0" test $? -eq 0
check "archive result: every row a star" test "$(stars_in err.txt)" = 2000
check "archive result: the empty colours counted" grep -q "without a bp_rp from -0.5 to 5.0: $empty\$" err.txt
cat result.csv | "$cli" --input - >/dev/null 2>err.txt
check "a table on standard input: exit 1" test $? -eq 1
check "a table on standard input: said so" grep -q "^A table cannot be read from standard input" err.txt

# --- A query of the band magnitudes rather than bp_rp ---------------------
printf 'source_id,ra,dec,phot_g_mean_mag,phot_bp_mean_mag,phot_rp_mean_mag\n1,10,20,10.0,11.25,10.25\n2,11,21,12.0,,13.0\n' >bands.csv
"$cli" --input bands.csv --position-epoch 2016 --step 25 >/dev/null 2>err.txt
check "bands: BP - RP their difference, said so" grep -q \
    "^Magnitudes: V from phot_g_mean_mag and phot_bp_mean_mag - phot_rp_mean_mag (Gaia DR3's Johnson-Cousins relation)$" err.txt
check "bands: the star without BP counted" \
    grep -q "^Stars whose V is their G, without a phot_bp_mean_mag - phot_rp_mean_mag from -0.5 to 5.0: 1$" err.txt
# G 10.0 and BP - RP 1.0: V 10.2.
check "bands: V by the relation" \
    test "$("$cli" inspect --records sao_tavr.dat | awk -F'\t' 'NR == 2 { print $7 }')" = 10.2

# --- The service's CSV of V and G: a blank V taken from G ------------------
printf 'RA_ICRS,DE_ICRS,Vmag,Gmag,BP-RP\n10,10,5.5,5.3,0.9\n20,20,,8.0,1.0\n30,30,,9.0,\n40,40,,,\n' >vandg.csv
"$cli" --input vandg.csv --position-epoch 2016 --step 25 >/dev/null 2>err.txt
check "V and G: the blank Vs from G" test "$(stars_in err.txt)" = 3
check "V and G: said so" grep -q "^Magnitudes: Vmag, else V from Gmag and BP-RP (Gaia DR3's Johnson-Cousins relation)$" err.txt
check "V and G: the V that is G counted" \
    grep -q "^Stars whose V is their G, without a Vmag or a BP-RP from -0.5 to 5.0: 1$" err.txt
check "V and G: the row without a magnitude rejected" test "$(tail -n 1 err.txt)" = "Rejected star lines: 1"

# --- A spreadsheet's CSV: a byte-order mark before the header row ---------
printf '\357\273\277ra,dec,pmra,pmdec,phot_g_mean_mag,bp_rp\r\n10.5,-20.25,1,2,12.0,1.0\r\n11.5,21.25,,,13.0,\r\n' >bom.csv
"$cli" --input bom.csv --position-epoch 2016 --step 25 >/dev/null 2>err.txt
check "byte-order mark: both rows stars" test "$(stars_in err.txt)" = 2
check "byte-order mark: the header row passed over" test "$(tail -n 1 err.txt)" = "Rejected star lines: none"

# --- The catalogue service's TSV export -----------------------------------
tab=$'\t'
cat >export.tsv <<TSV
#
#   VizieR Astronomical Server
#Coosys${tab}J2000_1991.250:${tab}eq_FK5 J2000
#INFO${tab}-out.max=50${tab}

#Column${tab}RAhms${tab}(A11)${tab}Right ascension in h m s, ICRS (Epoch=J1991.25)
RAhms${tab}DEdms${tab}Vmag${tab}B-V${tab}pmRA${tab}pmDE${tab}SpType
"h:m:s"${tab}"d:m:s"${tab}mag${tab}mag${tab}mas/yr${tab}mas/yr${tab}
-----------${tab}-----------${tab}-----${tab}------${tab}--------${tab}--------${tab}------------
06 45 08.92${tab}-16 42 58.0${tab}-1.44${tab} 0.009${tab} -546.01${tab}-1223.08${tab}A0m...
18 36 56.34${tab}+38 47 01.3${tab} 0.03${tab}-0.001${tab}  201.02${tab}  287.46${tab}A0Vvar
05 14 32.27${tab}-08 12 05.9${tab} 0.18${tab}-0.030${tab}    1.87${tab}   -0.56${tab}
TSV
"$cli" --input export.tsv --format table --epoch 1991.25 --step 25 >/dev/null 2>err.txt
check "service TSV with --format table: no name of a position known" test $? -eq 1
# Its own form makes it a table without being asked, to be refused in words.
"$cli" --input export.tsv --epoch 1991.25 --step 25 >/dev/null 2>err.txt
check "service TSV naming no position: refused" test $? -eq 1
check "service TSV naming no position: the names it could have had" \
    grep -q "names no right ascension and declination (ra and dec, .*RAJ2000 and DEJ2000" err.txt
printf '# %%ECSV 1.0\n# ---\n# datatype:\n# - {name: l, unit: deg, datatype: float64}\n# - {name: b, unit: deg, datatype: float64}\nl b\n10 20\n' >galactic.ecsv
"$cli" --input galactic.ecsv --step 25 >/dev/null 2>err.txt
check "ECSV naming no position: refused" test $? -eq 1
check "ECSV naming no position: said so" grep -q "galactic.ecsv: The table's header row names no right ascension" err.txt
sed -i 's/^RAhms\tDEdms/RAJ2000\tDEJ2000/' export.tsv
"$cli" --input export.tsv --epoch 1991.25 --step 25 >/dev/null 2>err.txt
check "service TSV exit 0" test $? -eq 0
check "service TSV: three stars" test "$(stars_in err.txt)" = 3
check "service TSV: the epoch its header states" grep -q "^Positions of epoch 1991.25, as the header says\$" err.txt
"$cli" inspect --records sao_tavr.dat >records.txt
# 06 45 08.92 is 101.28717 degrees, -16 42 58.0 is -16.71611.
check "service TSV: Sirius where the row puts it" \
    awk -F'\t' 'function off(a, b) { return a - b > 1e-4 || b - a > 1e-4 }
                NR == 2 { exit !($2 == 1 && !off($4, 101.28717) && !off($6, -16.71611) && $7 == "-1.4" && $8 == "A0") }' \
        records.txt
check "service TSV: the class from B-V where no type" test "$(awk -F'\t' 'NR == 4 { print $8 }' records.txt)" = "B "

# --- What a table's header must give ---------------------------------------
printf 'ra,dec,phot_g_mean_mag\n10,20,5\n' >noepoch.csv
"$cli" --input noepoch.csv >/dev/null 2>err.txt
check "no epoch: exit 1" test $? -eq 1
check "no epoch: says how to give one" grep -q -- "--position-epoch YEAR" err.txt
"$cli" --input noepoch.csv --position-epoch 2016 >/dev/null 2>err.txt
check "no epoch, given: exit 0" test "$(stars_in err.txt)" = 1
cp plain/GaiaSource_000000-001499.csv mixed.csv
mkdir mixed && mv mixed.csv mixed/a.csv && cp result.csv mixed/b.csv
"$cli" --input mixed >/dev/null 2>err.txt
check "tables of other columns in one folder: exit 1" test $? -eq 1
check "tables of other columns in one folder: said so" grep -q "does not have the columns of" err.txt

finish
