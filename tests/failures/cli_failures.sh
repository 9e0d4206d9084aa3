#!/usr/bin/env bash
# Every failure a user of tavirconv-cli can meet, end to end: the message
# the user gets, the exit status, and what becomes of the files. Prints one
# row per case as it runs.
#
# Usage: cli_failures.sh PATH-TO-tavirconv-cli SAMPLES-FOLDER
#
# The cases that need a folder or file the user may not touch run as the
# user "nobody" when this runs as root (setpriv); they are skipped, with a
# note, when the privileges cannot be dropped.
set -u

cli=$(realpath "$1")
samples=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/tavirconv-failures-XXXXXX")
trap 'umount "$work/small-disk" 2>/dev/null; chmod -R u+rwX "$work" 2>/dev/null; rm -rf "$work"' EXIT
logs=$work/logs
mkdir "$logs"

failures=0
fail() {
    echo "    FAILED: $*"
    failures=$((failures + 1))
}
check() {  # check DESCRIPTION COMMAND...
    local what=$1
    shift
    "$@" || fail "$what"
}

# run FOLDER COMMAND...: runs in FOLDER with standard output and error kept
# in the logs, stopped after 60 seconds so that a hang fails rather than
# blocks. Sets status and message (the last line of standard error, leaving
# out the count of rejected star lines).
run() {
    local folder=$1
    shift
    (cd "$folder" && exec timeout 60 "$@") >"$logs/out" 2>"$logs/err"
    status=$?
    settle
}
settle() {
    # The count of rejected star lines that ends a run which read its
    # catalogue is not the outcome.
    message=$(grep -v '^Rejected star lines: ' "$logs/err" | tail -n 1 | tr -d '\r')
}

printf '%-48s %4s  %s\n' "case" "exit" "message"
printf '%-48s %4s  %s\n' "----" "----" "-------"
# outcome CASE EXIT MESSAGE: prints the row and checks both.
outcome() {
    local name=$1 want_status=$2 want_message=$3
    printf '%-48s %4s  %s\n' "$name" "$status" "$message"
    [[ $status == "$want_status" ]] || fail "exit status $status, expected $want_status"
    [[ $message == "$want_message" ]] || fail "message \"$message\", expected \"$want_message\""
    if grep -qE 'runtime error:|Sanitizer' "$logs/err"; then
        fail "sanitizer report"
        head -n 30 "$logs/err"
    fi
}

case_folder() {
    local folder=$work/$1
    mkdir -p "$folder"
    echo "$folder"
}
size_of() { stat -c %s "$1"; }
ready() { echo "Ready.   Stars done:$1"; }

# A database from an earlier run, which every failure must leave as it was.
old_database="an existing database"
plant_database() { printf '%s' "$old_database" >"$1/sao_tavr.dat"; }
database_survived() { [[ -f $1/sao_tavr.dat && $(cat "$1/sao_tavr.dat") == "$old_database" ]]; }
# No file of the run's own (.sao_tavr.dat.partial-PID) is left in the folder.
nothing_left() { ! compgen -G "$1/.*_tavr.dat.partial-*" >/dev/null; }

# Running as a user without root's powers over files.
as_user=()
user_note=""
if [[ $(id -u) == 0 ]]; then
    if setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        # That user must reach the program, a catalogue and the case folders.
        mkdir "$work/bin"
        cp "$cli" "$work/bin/"
        cp "$samples/sao_complete.txt" "$work/bin/"
        chmod 755 "$work" "$work/bin" "$work/bin/$(basename "$cli")"
        chmod 644 "$work/bin/sao_complete.txt"
        user_cli=$work/bin/$(basename "$cli")
        user_catalogue=$work/bin/sao_complete.txt
    else
        user_note="privileges cannot be dropped here (setpriv to nobody failed)"
    fi
else
    user_cli=$cli
    user_catalogue=$samples/sao_complete.txt
fi

# The reference: the SAO sample with the defaults.
ref=$(case_folder reference)
run "$ref" "$cli" --input "$samples/sao_complete.txt"
ref_stars=$(sed -n 's/^Ready\.   Stars done:\([0-9][0-9]*\)$/\1/p' "$logs/err")
outcome "the SAO sample, for reference" 0 "$(ready "${ref_stars:-?}")"
if [[ -z $ref_stars ]] || ((ref_stars < 177)); then
    echo "the reference run must write at least 177 stars; the cases below compare with it"
    exit 1
fi

sample_lines() { sed -n "$1p" "$samples/sao_complete.txt"; }
header_lines() { sed -n 1,44p "$samples/sao_complete.txt"; }

# --- The catalogue --------------------------------------------------------

d=$(case_folder missing)
plant_database "$d"
run "$d" "$cli" --input no_such_catalogue.txt
outcome "catalogue missing" 1 "Error reading file: no_such_catalogue.txt"
check "database survives a missing catalogue" database_survived "$d"

d=$(case_folder folder)
plant_database "$d"
mkdir "$d/catalogue"
run "$d" "$cli" --input catalogue
outcome "catalogue is a directory" 1 "Error reading file: catalogue"
check "database survives a directory as catalogue" database_survived "$d"

if [[ -n $user_note ]]; then
    printf '%-48s %4s  %s\n' "catalogue unreadable" "-" "SKIPPED: $user_note"
else
    d=$(case_folder unreadable)
    plant_database "$d"
    cp "$samples/sao_complete.txt" "$d/locked.txt"
    chmod 000 "$d/locked.txt"
    # The folder and the old database are the user's to write, so only the
    # run's own care keeps the database.
    chmod 777 "$d"
    chmod 666 "$d/sao_tavr.dat"
    run "$d" "${as_user[@]}" "$user_cli" --input locked.txt
    outcome "catalogue unreadable (mode 000, not root)" 1 "Error reading file: locked.txt"
    check "database survives an unreadable catalogue" database_survived "$d"
fi

# Bytes 1 to 255 at random (a fixed seed), so no NUL cuts the text short.
garbage() { LC_ALL=C awk 'BEGIN { srand(5); for (i = 0; i < 400000; i++) printf "%c", 1 + int(rand() * 255) }'; }
for kind in sao ppm; do
    d=$(case_folder "garbage-$kind")
    garbage >"$d/garbage.bin"
    run "$d" "$cli" --catalogue "$kind" --input garbage.bin --limit 23.4 --step 1
    outcome "catalogue is binary garbage ($kind)" 0 "$(ready 0)"
    check "garbage gives a header-only $kind database" test "$(size_of "$d/${kind}_tavr.dat")" -eq 111
done

# 44 header lines, then a star line that goes on in blanks to 100 MB, with
# no break at its end.
d=$(case_folder long-line)
{
    header_lines
    sample_lines 45 | tr -d '\r\n'
    head -c 104857600 /dev/zero | tr '\0' ' '
} >"$d/long.txt"
{
    header_lines
    sample_lines 45
} >"$d/short.txt"
run "$d" "$cli" --input short.txt
mv "$d/sao_tavr.dat" "$d/expected.dat"
run "$d" "$cli" --input long.txt
outcome "one 100 MB line with no break" 0 "$(ready 1)"
check "the long line gives its star's record" cmp -s "$d/sao_tavr.dat" "$d/expected.dat"
rm -f "$d/long.txt"

d=$(case_folder carriage-returns)
head -c 100000 /dev/zero | tr '\0' '\r' >"$d/crs.txt"
run "$d" "$cli" --input crs.txt
outcome "catalogue of carriage returns only" 0 "$(ready 0)"
check "carriage returns give a header-only database" test "$(size_of "$d/sao_tavr.dat")" -eq 111

# --- The catalogue through a pipe ----------------------------------------

# Over 1 MiB, so that the pipe is read in several chunks.
d=$(case_folder pipe)
{
    header_lines
    for _ in $(seq 30); do sed -n '45,$p' "$samples/sao_complete.txt"; done
} >"$d/big.txt"
big_stars=$((30 * ref_stars))
run "$d" "$cli" --input big.txt
outcome "large catalogue from a file on disk" 0 "$(ready $big_stars)"
mv "$d/sao_tavr.dat" "$d/from_disk.dat"
mv "$logs/out" "$d/from_disk.out"
run "$d" "$cli" --input <(cat "$d/big.txt")
outcome "the same catalogue through a pipe" 0 "$(ready $big_stars)"
check "a pipe gives the same database as the file" cmp -s "$d/sao_tavr.dat" "$d/from_disk.dat"
check "a pipe gives the same diagnostics as the file" cmp -s "$logs/out" "$d/from_disk.out"

# --- The output folder and file --------------------------------------------

if [[ -n $user_note ]]; then
    printf '%-48s %4s  %s\n' "output folder read-only" "-" "SKIPPED: $user_note"
else
    d=$(case_folder read-only)
    chmod 555 "$d"
    run "$d" "${as_user[@]}" "$user_cli" --input "$user_catalogue"
    outcome "output folder read-only (not root)" 1 "Cannot write sao_tavr.dat: File access denied."
    check "no database in a read-only folder" test ! -e "$d/sao_tavr.dat"

    # The database may be written, the folder not: the new file cannot be
    # made beside it.
    d=$(case_folder read-only-with-database)
    plant_database "$d"
    chmod 666 "$d/sao_tavr.dat"
    chmod 555 "$d"
    run "$d" "${as_user[@]}" "$user_cli" --input "$user_catalogue"
    outcome "folder read-only, database writable" 1 "Cannot write sao_tavr.dat: File access denied."
    check "database survives a read-only folder" database_survived "$d"

    d=$(case_folder read-only-database)
    plant_database "$d"
    chmod 444 "$d/sao_tavr.dat"
    chmod 777 "$d"
    run "$d" "${as_user[@]}" "$user_cli" --input "$user_catalogue"
    outcome "database read-only (not root)" 1 "Cannot write sao_tavr.dat: File access denied."
    check "a read-only database survives" database_survived "$d"
    check "a read-only database: nothing left" nothing_left "$d"
fi

d=$(case_folder database-folder)
mkdir "$d/sao_tavr.dat"
echo kept >"$d/sao_tavr.dat/inside"
run "$d" "$cli" --input "$samples/sao_complete.txt"
outcome "sao_tavr.dat is a directory" 1 "Cannot write sao_tavr.dat: I/O error 21."
check "the directory named sao_tavr.dat is left alone" test "$(cat "$d/sao_tavr.dat/inside")" = kept

# Opening a dangling link for writing creates the file it names.
d=$(case_folder dangling-link)
ln -s elsewhere.dat "$d/sao_tavr.dat"
run "$d" "$cli" --input "$samples/sao_complete.txt"
outcome "sao_tavr.dat is a dangling symlink" 0 "$(ready $ref_stars)"
check "the link stays a link" test -L "$d/sao_tavr.dat"
check "the database is written where the link points" cmp -s "$d/elsewhere.dat" "$ref/sao_tavr.dat"

d=$(case_folder link-to-nowhere)
ln -s no_such_folder/sao_tavr.dat "$d/sao_tavr.dat"
run "$d" "$cli" --input "$samples/sao_complete.txt"
outcome "sao_tavr.dat links into a missing folder" 1 "Cannot write sao_tavr.dat: File not found."
check "the link to nowhere stays" test -L "$d/sao_tavr.dat"

# --- The disk fills in the middle of a pass --------------------------------

# A limit of 2 KiB: the header and 176 records fit, with one byte to spare.
# The limit holds for every file the program writes, so its messages go
# through a pipe and its diagnostics to /dev/null.
d=$(case_folder disk-full)
plant_database "$d"
(cd "$d" && exec timeout 60 bash -c 'ulimit -f 2 && exec "$@"' limited \
    "$cli" --input "$samples/sao_complete.txt" 2>&1 >/dev/null) | cat >"$logs/err"
status=${PIPESTATUS[0]}
settle
outcome "disk full in mid-pass (file-size limit 2 KiB)" 1 "Cannot write sao_tavr.dat: Disk full."
check "a full disk keeps the old database" database_survived "$d"
check "a full disk: nothing left" nothing_left "$d"

# A small file system that fills up, where one can be mounted (as root):
# a tmpfs of 64 KiB holds the old database and a catalogue, and not the new
# database beside them.
if [[ $(id -u) != 0 ]]; then
    printf '%-48s %4s  %s\n' "disk full (a 64 KiB file system)" "-" "SKIPPED: mounting needs root"
else
    d=$(case_folder small-disk)
    if mount -t tmpfs -o size=64k tavirconv-test "$d" 2>/dev/null; then
        plant_database "$d"
        {
            header_lines
            sed -n '45,$p' "$samples/sao_complete.txt" | head -n 100
        } >"$d/small.txt"
        # A run that needs more room than is left.
        head -c $((64 * 1024 - $(size_of "$d/small.txt") - 2048)) /dev/zero >"$d/filler" 2>/dev/null
        run "$d" "$cli" --input small.txt --limit 23.4
        outcome "disk full (a 64 KiB file system)" 1 "Cannot write sao_tavr.dat: Disk full."
        check "a full file system keeps the old database" database_survived "$d"
        check "a full file system: nothing left" nothing_left "$d"
        umount "$d"
    else
        printf '%-48s %4s  %s\n' "disk full (a 64 KiB file system)" "-" "SKIPPED: a tmpfs cannot be mounted here"
    fi
fi

# --- Memory runs out ---------------------------------------------------------

# A catalogue too large for the memory the process may have (a 32-bit
# program's address space, here a limit on it) ends as a failed read ends:
# the message, exit 1, and the old database as it was. The limit is the
# least of a few under which 100,000 stars convert, read as the large
# catalogue is (from a pipe, with every thread and buffer of a long read);
# 4 million stars then need some 47 MB more (about 12 bytes a star). Under
# the sanitizers, whose shadow memory does not fit in such a limit, this is
# left out.
stars_from_pipe() {  # stars_from_pipe COUNT: the header and COUNT star lines
    header_lines
    yes "$(sample_lines 45)" | head -n "$1"
}
if [[ -n ${TAVIRCONV_SANITIZED:-} ]]; then
    echo "(out of memory: left out under the sanitizers)"
elif ! command -v prlimit >/dev/null; then
    echo "(out of memory: left out, prlimit is missing)"
else
    d=$(case_folder out-of-memory)
    limit=0
    for megabytes in 32 40 48 56 64 72 80 96 112 128 144 160; do
        if (cd "$d" && stars_from_pipe 100000 | prlimit --as=$((megabytes << 20)) "$cli" --input - >/dev/null 2>&1)
        then
            limit=$((megabytes << 20))
            break
        fi
    done
    check "100,000 stars convert under some address-space limit" test "$limit" -gt 0
    plant_database "$d"
    (cd "$d" && stars_from_pipe 4000000 | timeout 120 prlimit --as="$limit" "$cli" --input - 2>"$logs/err" >/dev/null)
    status=$?
    settle
    outcome "catalogue too large for the memory" 1 "Error reading file: -"
    check "out of memory: the database survives" database_survived "$d"
fi

# --- Standard output ------------------------------------------------------

# One band holding a star and then 2000 stars with an unknown spectral
# letter: far more diagnostics than a pipe holds, written while the
# database is open.
d=$(case_folder standard-output)
{
    header_lines
    sample_lines 45
    line=$(sample_lines 46)
    line="${line:0:60}x${line:61}"
    for _ in $(seq 2000); do printf '%s\n' "$line"; done
} >"$d/letters.txt"
run "$d" "$cli" --input letters.txt --step 25
outcome "unknown letters, standard output to a file" 0 "$(ready 2001)"
mv "$d/sao_tavr.dat" "$d/expected.dat"
check "every unknown letter gives its diagnostic" test "$(grep -c 'not found first spectrum letter:x' "$logs/out")" -eq 2000

(cd "$d" && exec timeout 60 "$cli" --input letters.txt --step 25 >&- 2>"$logs/err")
status=$?
settle
outcome "standard output closed" 0 "$(ready 2001)"
check "closed standard output: same database" cmp -s "$d/sao_tavr.dat" "$d/expected.dat"

(cd "$d" && exec timeout 60 "$cli" --input letters.txt --step 25 2>&- >"$logs/out")
status=$?
: >"$logs/err"
settle
outcome "standard error closed (no message can show)" 0 ""
check "closed standard error: same database" cmp -s "$d/sao_tavr.dat" "$d/expected.dat"

(cd "$d" && timeout 60 "$cli" --input letters.txt --step 25 2>"$logs/err" | head -c 10 >/dev/null
 exit "${PIPESTATUS[0]}")
status=$?
settle
outcome "standard output a broken pipe (| head -c 10)" 0 "$(ready 2001)"
check "broken pipe: same database" cmp -s "$d/sao_tavr.dat" "$d/expected.dat"

# --- Huge numbers -----------------------------------------------------------

d=$(case_folder huge-epoch)
run "$d" "$cli" --input "$samples/sao_complete.txt" --epoch 1E15
outcome "huge epoch 1E15" 0 "$(ready $ref_stars)"
check "huge epoch: header carries it" test "$(head -c 40 "$d/sao_tavr.dat")" = "SAO catalogue, equinox J2000, epoch=1E15"
check "huge epoch: every star written" test "$(size_of "$d/sao_tavr.dat")" -eq $((111 + 11 * ref_stars))

d=$(case_folder huge-ra)
{
    header_lines
    line=$(sample_lines 45)
    printf '%s\n' "${line:0:70} 9E300${line:76}"
    sed -n '46,$p' "$samples/sao_complete.txt"
} >"$d/huge_ra.txt"
run "$d" "$cli" --input huge_ra.txt
outcome "huge RA seconds field 9E300" 0 "$(ready $ref_stars)"
check "huge RA: the file holds every star" test "$(size_of "$d/sao_tavr.dat")" -eq $((111 + 11 * ref_stars))

# --- Failures of the settings, before the file is created ---------------------

d=$(case_folder bad-epoch)
plant_database "$d"
run "$d" "$cli" --input "$samples/sao_complete.txt" --epoch "2016 "
outcome "epoch with a trailing blank" 2 \
    'tavirconv-cli: invalid epoch "2016 ": give a year such as 2016 or 2016.5, with no blanks after it'
check "database survives an invalid epoch" database_survived "$d"

d=$(case_folder epoch-overflow)
plant_database "$d"
run "$d" "$cli" --input "$samples/sao_complete.txt" --epoch 1E400
outcome "epoch beyond the double range (1E400)" 1 "Floating point overflow."
check "database survives an epoch that overflows" database_survived "$d"

echo
if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all failure cases behave"
