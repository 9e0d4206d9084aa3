#!/usr/bin/env bash
# Benchmark of tavirconv-cli on tables with named columns: generated Gaia
# DR3 bulk parts (152 columns in gaia_source's order, 20 parts of 250,000
# rows, gzip -6 each, as the archive ships them) and a narrow archive result
# (8 columns, 2,500,000 rows, plain). run_bench.sh --gaia runs it; alone:
#
#   bench/table_bench.sh --cli PATH --make-files PATH [--runs N] [--keep]
#
# Measures, each against the tool that only reads the same files in the
# same rounds:
#   - the bulk parts, --limit 14 (step 0.1) against zcat of them: <= 0.5 x;
#   - the archive result, --limit 23.4 --step 25 against cp: <= 1.5 x;
#   - the peak resident memory of both: <= 16 MiB + 24 bytes a kept star.
# Prints the target table; exits 1 when a target is missed.
set -euo pipefail
bench=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

cli="" make_files="" runs=3 keep=0
while (($#)); do
  case $1 in
    --cli) cli=$2; shift 2 ;;
    --make-files) make_files=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "table_bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[[ -x $cli && -x $make_files ]] || { echo "table_bench.sh: --cli and --make-files name programs" >&2; exit 2; }
[[ $cli == /* ]] || cli=$PWD/$cli
[[ $make_files == /* ]] || make_files=$PWD/$make_files
py=${PYTHON:-python3}
say() { printf '%s\n' "$*" >&2; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavirconv-table-bench.XXXXXX")
if ((keep)); then say "== keeping $tmp"; else trap 'rm -rf "$tmp"' EXIT; fi
cd "$tmp"

# interleaved RUNS CMD... -- CMD...: the two in turn, their medians and the
# ratio of the second to the first by round (bench/interleaved.py).
interleaved() { "$py" "$bench/interleaved.py" "$@"; }

# checked CMD...: one run under GNU time; sets rss_kib and stars.
checked() {
  /usr/bin/time -f '%M' -o usage "$@" >/dev/null 2>stderr || { say "failed: $*"; cat stderr >&2; exit 2; }
  rss_kib=$(tail -n 1 usage)
  stars=$(sed -n 's/^Ready\.   Stars done:\([0-9]*\)$/\1/p' stderr)
}
bound_kib() { echo $(( 16 * 1024 + (24 * $1 + 1023) / 1024 )); }
le() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }
misses=0
rows=()
target() {  # NAME VALUE LIMIT UNIT
  local v=PASS
  le "$2" "$3" || { v=MISS; misses=$((misses + 1)); }
  rows+=("$(printf '%-50s %12s %12s   %s' "$1" "$2 $4" "$3 $4" "$v")")
}

say "== writing 20 Gaia-like bulk parts of 250,000 rows, gzip -6 each"
mkdir gaia
for k in $(seq 0 19); do
  "$make_files" gaia part --records 5000000 --parts 20 --part "$k"
  for f in part/*.csv; do gzip -6 -c "$f" >"gaia/$(basename "$f").gz"; rm "$f"; done
done
say "   $(du -sm gaia | cut -f 1) MiB compressed"

say "== bulk parts --limit 14 against zcat, $runs rounds"
checked "$cli" --input gaia --limit 14
bulk_rss=$rss_kib bulk_stars=$stars
read -r t_zcat t_bulk r_bulk < <(interleaved "$runs" sh -c 'zcat "$@" >/dev/null' zcat gaia/*.gz -- "$cli" --input gaia --limit 14)

say "== writing the archive result: 2,500,000 rows of 8 columns"
"$make_files" gaia-result . --records 2500000
mkdir copies
say "== archive result --limit 23.4 --step 25 against cp, $runs rounds"
checked "$cli" --input result.csv --limit 23.4 --step 25
narrow_rss=$rss_kib narrow_stars=$stars
read -r t_cp t_narrow r_narrow < <(interleaved "$runs" cp result.csv copies/ -- "$cli" --input result.csv --limit 23.4 --step 25)

printf '\n%-28s %9s %9s %9s %7s %9s %9s\n' run "MiB" "tool s" "tavirconv" "ratio" "RSS MiB" stars
printf '%-28s %9s %9s %9s %7s %9s %9s\n' "gaia bulk, gzip, --limit 14" "$(du -sm gaia | cut -f 1)" "$t_zcat" "$t_bulk" \
  "x$r_bulk" "$(awk -v k="$bulk_rss" 'BEGIN { printf "%.1f", k / 1024 }')" "$bulk_stars"
printf '%-28s %9s %9s %9s %7s %9s %9s\n' "archive result, step 25" "$(du -sm result.csv | cut -f 1)" "$t_cp" "$t_narrow" \
  "x$r_narrow" "$(awk -v k="$narrow_rss" 'BEGIN { printf "%.1f", k / 1024 }')" "$narrow_stars"
echo
target "gaia bulk parts --limit 14: time / zcat" "$r_bulk" 0.5 x
target "archive result step 25: time / cp" "$r_narrow" 1.5 x
target "gaia bulk parts: peak memory" "$bulk_rss" "$(bound_kib "$bulk_stars")" KiB
target "archive result: peak memory" "$narrow_rss" "$(bound_kib "$narrow_stars")" KiB
printf '%-50s %12s %12s   %s\n' target measured limit verdict
printf '%s\n' "${rows[@]}"
((misses == 0))
