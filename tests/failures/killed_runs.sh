#!/usr/bin/env bash
# Runs of tavirconv-cli killed (SIGKILL) at random moments spread over a
# whole run: after each, the database is the old file or the complete new
# one, byte for byte, and nothing but the killed runs' own new files
# (.sao_tavr.dat.partial-PID) is left beside it; a run that is let finish
# removes those.
#
# Usage: killed_runs.sh PATH-TO-tavirconv-cli PATH-TO-make_catalogue.py STARS KILLS [SEED]
#
# The catalogue is STARS lines at the step 0.1, made of 30,000 generated
# stars over and over (as the benchmark's Tycho-size one is).
set -u

cli=$(realpath "$1")
maker=$(realpath "$2")
stars=$3
kills=$4
RANDOM=${5:-24}
work=$(mktemp -d "${TMPDIR:-/tmp}/tavirconv-killed-XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "    FAILED: $*"
    failures=$((failures + 1))
}

python3 "$maker" --layout sao --stars 30000 --seed 11 -o "$work/part.txt" || exit 2
{
    head -n 44 "$work/part.txt"
    tail -n +45 "$work/part.txt" >"$work/stars.txt"
    for ((i = 0; i < stars / 30000; i++)); do cat "$work/stars.txt"; done
    head -n $((stars % 30000)) "$work/stars.txt"
} >"$work/catalogue.txt"
rm -f "$work/part.txt" "$work/stars.txt"

convert() { "$cli" --input "$work/catalogue.txt" --limit 23.4 --step 0.1 "$@" >/dev/null 2>&1; }

# The new database, and how long a whole run takes.
mkdir "$work/reference" "$work/older" "$work/runs"
start=$(date +%s%N)
(cd "$work/reference" && convert) || { echo "the reference run failed"; exit 2; }
took_ms=$((($(date +%s%N) - start) / 1000000))
new=$work/reference/sao_tavr.dat
# The old database: a valid one of another epoch.
(cd "$work/older" && "$cli" --input "$work/catalogue.txt" --epoch 2000 --step 25 >/dev/null 2>&1) ||
    { echo "the old database could not be made"; exit 2; }
old=$work/older/sao_tavr.dat
echo "a whole run of $stars stars: $took_ms ms; $kills kills spread over $((took_ms * 11 / 10)) ms"

d=$work/runs
cp "$old" "$d/sao_tavr.dat"
killed=()
found_old=0
found_new=0
mid_write=0
for ((k = 0; k < kills; k++)); do
    # One moment in each of `kills` equal parts of the run and a tenth more.
    moment_us=$(((k * 1000 + RANDOM % 1000) * took_ms * 11 / 10 / kills))
    (cd "$d" && exec "$cli" --input "$work/catalogue.txt" --limit 23.4 --step 0.1 >/dev/null 2>&1) &
    pid=$!
    sleep "$(printf '%d.%06d' $((moment_us / 1000000)) $((moment_us % 1000000)))"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    killed+=("$pid")
    if cmp -s "$d/sao_tavr.dat" "$old"; then
        found_old=$((found_old + 1))
    elif cmp -s "$d/sao_tavr.dat" "$new"; then
        found_new=$((found_new + 1))
        # The next kill is again measured against the old database.
        cp "$old" "$d/sao_tavr.dat.tmp" && mv "$d/sao_tavr.dat.tmp" "$d/sao_tavr.dat"
    else
        fail "kill $((k + 1)) at $((moment_us / 1000)) ms: the database is neither the old nor the new one ($(stat -c %s "$d/sao_tavr.dat") bytes)"
        cp "$old" "$d/sao_tavr.dat"
    fi
    compgen -G "$d/.sao_tavr.dat.partial-*" >/dev/null && mid_write=$((mid_write + 1))
    for f in "$d"/* "$d"/.[!.]*; do
        [[ -e $f ]] || continue
        name=$(basename "$f")
        [[ $name == sao_tavr.dat ]] && continue
        ours=0
        for p in "${killed[@]}"; do [[ $name == ".sao_tavr.dat.partial-$p" ]] && ours=1; done
        ((ours)) || fail "kill $((k + 1)): a file that is not a killed run's own is left: $name"
    done
done
left=$(cd "$d" && ls -A | grep -c '^\.sao_tavr\.dat\.partial-')
echo "after $kills kills: the old database $found_old times, the new one $found_new times;" \
    "$mid_write times a new file beside it, $left of them left at the end"

# A run let finish removes what the killed ones left.
(cd "$d" && convert) || fail "the run after the kills failed"
cmp -s "$d/sao_tavr.dat" "$new" || fail "the run after the kills did not write the new database"
remaining=$(cd "$d" && ls -A)
[[ $remaining == sao_tavr.dat ]] || fail "left after the run that finished: $(echo $remaining)"

if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "every killed run left the old or the new database whole"
