#!/usr/bin/env bash
# tavirconv-cli.exe under Wine, end to end, held to the Linux build: on every
# catalogue below, in both layouts, with all four steps, the database, the
# standard output and the standard error must be byte for byte the Linux
# program's, and so must the exit status. Then the cases that differ on
# Windows or matter there: a folder in the database's place, a catalogue
# name with letters outside ASCII, Ctrl-C.
#
# Usage: cli_windows_test.sh WINE-RUN WINDOWS-CLI LINUX-CLI SAMPLES-FOLDER MAKE-CATALOGUE
set -u
wine_run=$(realpath "$1")
windows_cli=$(realpath "$2")
linux_cli=$(realpath "$3")
samples=$(realpath "$4")
make_catalogue=$(realpath "$5")
work=$(mktemp -d "${TMPDIR:-/tmp}/tavirconv-cli-windows-XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck source=../cli/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../cli/checks.sh"

# --- The catalogues ----------------------------------------------------------

cats=$work/catalogues
mkdir "$cats"
cp "$samples/sao_complete.txt" "$samples/ppm_complete.txt" "$cats/"
for seed in 1 2; do
    python3 "$make_catalogue" --layout sao --stars 1500 --seed "$seed" --imperfect 0.08 -o "$cats/sao_made_$seed.txt"
    python3 "$make_catalogue" --layout ppm --stars 1500 --seed "$seed" --imperfect 0.08 -o "$cats/ppm_made_$seed.txt"
done
python3 "$make_catalogue" --layout sao --stars 400 --seed 3 --imperfect 0.2 --lf -o "$cats/sao_lf.txt"
# Line breaks of every kind, a NUL that ends the text, nothing but CRs,
# bytes at random.
{
    sed -n 1,60p "$samples/sao_complete.txt" | tr -d '\r' | sed 's/$/\r/'
    sed -n 61,90p "$samples/sao_complete.txt" | tr -d '\r' | tr '\n' '\r'
    sed -n 91,120p "$samples/sao_complete.txt"
    printf 'cut here\0'
    sed -n 121,200p "$samples/sao_complete.txt"
} >"$cats/sao_mixed_breaks.txt"
head -c 30000 /dev/zero | tr '\0' '\r' >"$cats/sao_carriage_returns.txt"
LC_ALL=C awk 'BEGIN { srand(9); for (i = 0; i < 60000; i++) printf "%c", 1 + int(rand() * 255) }' >"$cats/sao_garbage.txt"
# Unknown spectral letters, whose diagnostics go to standard output.
{
    sed -n 1,44p "$samples/sao_complete.txt"
    sed -n '45,$p' "$samples/sao_complete.txt" | sed 's/^\(.\{60\}\)./\1x/'
} >"$cats/sao_letters.txt"

# --- The same bytes as the Linux program --------------------------------------

# run_both NAME ARGS...: runs both programs in folders of their own on a copy
# of the catalogues and compares everything they leave.
compared=0
retried=0
run_both() {
    local name=$1
    shift
    local l=$work/linux w=$work/windows
    rm -rf "$l" "$w"
    mkdir "$l" "$w"
    (cd "$l" && "$linux_cli" "$@" >out 2>err)
    local linux_status=$?
    (cd "$w" && "$wine_run" "$windows_cli" "$@" >out 2>err)
    local windows_status=$?
    if ((windows_status != linux_status)); then
        # Once in some thousand runs on a loaded machine, Wine has ended a
        # run that goes through on a second try (not seen with the same run
        # repeated alone, nor under ThreadSanitizer on Linux). Such a run is
        # shown and run again; a second difference fails.
        echo "  $name: Windows exit $windows_status, Linux $linux_status; running it again"
        echo "    Linux ended:   $(grep -v '^Now doing' "$l/err" | tail -n 3 | tr '\n' '|')"
        echo "    Windows ended: $(grep -v '^Now doing' "$w/err" | tail -n 3 | tr '\n' '|')"
        retried=$((retried + 1))
        rm -rf "$w"
        mkdir "$w"
        (cd "$w" && "$wine_run" "$windows_cli" "$@" >out 2>err)
        windows_status=$?
    fi
    compared=$((compared + 1))
    check "$name: exit status $windows_status, Linux $linux_status" test "$windows_status" -eq "$linux_status"
    check "$name: standard output" cmp -s "$l/out" "$w/out"
    check "$name: standard error" cmp -s "$l/err" "$w/err"
    local db
    for db in sao_tavr.dat ppm_tavr.dat; do
        if [[ -e $l/$db || -e $w/$db ]]; then
            check "$name: $db" cmp -s "$l/$db" "$w/$db"
        fi
    done
}

for catalogue in "$cats"/*.txt; do
    base=$(basename "$catalogue" .txt)
    for layout in sao ppm; do
        for step in 0.1 1 3 25; do
            run_both "$base as $layout, step $step" --catalogue "$layout" --input "$catalogue" --step "$step"
        done
    done
    run_both "$base, limit 23.4 epoch 2000.5" --input "$catalogue" --limit 23.4 --epoch 2000.5 --step 1
done
run_both "SAO sample, limit 2.0" --input "$cats/sao_complete.txt" --limit 2.0
run_both "SAO sample, epoch 1E15" --input "$cats/sao_complete.txt" --epoch 1E15 --step 25
run_both "SAO sample, epoch 1E400" --input "$cats/sao_complete.txt" --epoch 1E400
run_both "PPM sample, epoch typed with a blank first" --catalogue ppm --input "$cats/ppm_complete.txt" --epoch " 2016"

# Usage errors, an invalid epoch and version: the same text and status.
for args in "--bogus" "--limit 1.9" "--limit 23.5" "--limit 14.05" "--step 2" "--catalogue xyz" "--input" \
    "--epoch 20l6" "--version"; do
    # shellcheck disable=SC2086
    run_both "'$args'" $args
done
run_both "missing catalogue" --input missing.txt

# Tycho-2 and UCAC4 as the data centre ships them, made by the Linux build's
# generator: folders listed, parts inflated, positions carried alike.
generator=$(dirname "$linux_cli")/make_catalogue_files
if [[ -x $generator ]]; then
    "$generator" tycho2 "$cats/I259" --records 2000 --parts 3 --seed 5
    gzip "$cats"/I259/tyc2.dat.0*
    "$generator" ucac4 "$cats/UCAC4" --records 20000 --fast-every 4000 --seed 5
    run_both "Tycho-2 folder of gzip parts" --input "$cats/I259" --limit 23.4
    run_both "UCAC4 folder" --catalogue ppm --input "$cats/UCAC4" --limit 23.4 --step 1 --epoch 2031.5
    run_both "UCAC4 u4b folder, u4hpm.dat in the sibling u4i" --input "$cats/UCAC4/u4b" --format ucac4 --step 25
else
    check "the Linux build's catalogue generator is there" false
fi

# --- Windows' own cases ---------------------------------------------------------

d=$work/diagnostics
mkdir "$d"
(cd "$d" && "$wine_run" "$windows_cli" --input "$cats/sao_letters.txt" --step 25 >out 2>err)
check "diagnostics: exit 0" test $? -eq 0
check "diagnostics end in CR LF, one a line" \
    test "$(grep -c $'^not found first spectrum letter:x\r$' "$d/out")" -eq "$(wc -l <"$d/out")"
check "some diagnostics" test "$(wc -l <"$d/out")" -gt 10

# A missing catalogue leaves the old database as it was.
d=$work/keeps
mkdir "$d"
printf 'an existing database' >"$d/sao_tavr.dat"
(cd "$d" && "$wine_run" "$windows_cli" --input missing.txt >out 2>err)
check "missing catalogue: exit 1" test $? -eq 1
check "missing catalogue: the message" test "$(cat "$d/err")" = "Error reading file: missing.txt"
check "missing catalogue: the database is kept" test "$(cat "$d/sao_tavr.dat")" = "an existing database"

# A folder where the database goes: the system's "access denied".
d=$work/folder
mkdir -p "$d/sao_tavr.dat"
echo kept >"$d/sao_tavr.dat/inside"
(cd "$d" && "$wine_run" "$windows_cli" --input "$cats/sao_complete.txt" >out 2>err)
check "database a folder: exit 1" test $? -eq 1
check "database a folder: File access denied." grep -qx "Cannot write sao_tavr.dat: File access denied." "$d/err"
check "database a folder: left alone" test "$(cat "$d/sao_tavr.dat/inside")" = kept

# A catalogue whose name has letters outside ASCII, given as the user typed
# it (UTF-8, the programs' code page).
d=$work/names
mkdir "$d"
name="Katalog_äöü_Ωμέγα_星表.txt"
cp "$cats/sao_complete.txt" "$d/$name"
(cd "$d" && "$wine_run" "$windows_cli" --input "$name" >out 2>err)
check "non-ASCII name: exit 0" test $? -eq 0
(cd "$work" && rm -rf linux && mkdir linux && cd linux && "$linux_cli" --input "$cats/sao_complete.txt" >/dev/null 2>&1)
check "non-ASCII name: the sample's database" cmp -s "$d/sao_tavr.dat" "$work/linux/sao_tavr.dat"
(cd "$d" && "$wine_run" "$windows_cli" --input "Katalog_äöü_Ωμέγα_星表_missing.txt" >out 2>err)
check "non-ASCII name: the caption's message names it unchanged" \
    test "$(cat "$d/err")" = "Error reading file: Katalog_äöü_Ωμέγα_星表_missing.txt"

# Ctrl-C stops at the end of the band: exit 130, a valid file with whole
# bands. Wine hands the interrupt to the console handler, as Windows does.
# Standard output is a pipe that is read only after the signal, so the
# converter is surely inside its first band when it arrives.
d=$work/interrupt
mkdir "$d"
{
    sed -n 1,44p "$samples/sao_complete.txt"
    line=$(sed -n 45p "$samples/sao_complete.txt")
    line="${line:0:60}x1${line:62}"
    # Long enough that a band takes a while: Wine's late interrupt then
    # lands within a band or two, however loaded the machine.
    yes "$line" | head -n 400000
} >"$d/big.txt"
mkfifo "$d/diag.fifo"
(cd "$d" && exec "$wine_run" "$windows_cli" --input big.txt >diag.fifo 2>err) &
pid=$!
exec 3<"$d/diag.fifo"
head -c 1 <&3 >/dev/null
kill -INT "$pid"
cat <&3 >/dev/null
exec 3<&-
wait "$pid"
status=$?
check "Ctrl-C: exit 130" test "$status" -eq 130
check "Ctrl-C: no Ready" test -z "$(grep '^Ready' "$d/err")"
# Wine hands the interrupt over on a thread of its own, a moment later than
# a signal comes on Linux, and on a loaded machine (load average above 3 on
# 2 cores) later still: with 20,000 lines up to 98 of the run's 132 bands
# were seen to go by first, with 400,000 at most one in eight runs.
check "Ctrl-C: stopped early, after a band" test "$(grep -c '^Now doing' "$d/err")" -lt 10
check "Ctrl-C: whole records" test $((($(stat -c %s "$d/sao_tavr.dat") - 111) % 11)) -eq 0

echo "compared $compared runs with the Linux program ($retried run again after a first difference)"
finish
