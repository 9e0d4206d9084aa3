#!/usr/bin/env bash
# Benchmark of tavirconv-cli on full-size synthetic catalogues.
#
#   bench/run_bench.sh [--cli PATH] [--compare-with PATH] [--runs N] [--bad-runs N] [--skip-bad]
#                      [--huge] [--huge-runs N] [--gaia] [--gaia-runs N] [--keep]
#
# Builds tavirconv-cli in Release (build-bench/) unless --cli names a binary,
# writes its catalogues into a temporary folder (SAO of 259,000 lines, PPM
# of 469,000 lines, a Tycho-2-size SAO one of 2,500,000 lines made of the
# first one's stars, cut after column 102, over and over, and Tycho-2 itself at full size: 20 parts
# and the two supplements, plain and gzip-compressed; catalogues with their ReadMe: one of
# Hipparcos's size, and a narrow one of Tycho-2's size, plain and gzip'd), and measures, each
# against cp of the same files in the same run:
#   - the conversion with --limit 23.4 --step 25 (2 bands) and --step 0.1
#     (225 bands): median time, peak resident memory, minor page faults;
#   - the compressed Tycho-2 parts against zcat of them;
#   - an empty catalogue against cp of an empty file: the cost of starting;
#   - with --compare-with, the SAO and PPM conversions against that binary
#     (say, the last release), in the same rounds;
#   - two bad inputs, one 100 MB line without a break and 10 million empty
#     lines, at full and at half size, for memory and for linear time;
#   - with --huge, UCAC4 at full size: 900 zone files of 113,780,093 records
#     (about 8.9 GB) generated onto disk, against cp of them;
#   - with --gaia, tables with named columns (bench/table_bench.sh): 20
#     Gaia-like bulk parts of 250,000 rows of 152 columns, gzip'd, --limit 14
#     against zcat, and an archive result of 2,500,000 rows of 8 columns
#     against cp, with their memory.
# It ends with a table of the targets, PASS or MISS each, and exits 1 when any
# target is missed (2 when something could not be measured).
#
# Environment: BENCH_BUILD (build folder, default build-bench), PYTHON,
# TMPDIR; BENCH_NO_HYPERFINE=1 forces the plain timing loop.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BENCH_BUILD:-build-bench}
cli=""
baseline=""
runs=41
huge_runs=3
bad_runs=5
skip_bad=0
huge=0
gaia=0
gaia_runs=3
keep=0

while (($#)); do
  case $1 in
    --cli) cli=$2; shift 2 ;;
    --cli=*) cli=${1#*=}; shift ;;
    --compare-with) baseline=$2; shift 2 ;;
    --compare-with=*) baseline=${1#*=}; shift ;;
    --huge-runs) huge_runs=$2; shift 2 ;;
    --huge-runs=*) huge_runs=${1#*=}; shift ;;
    --runs) runs=$2; shift 2 ;;
    --runs=*) runs=${1#*=}; shift ;;
    --bad-runs) bad_runs=$2; shift 2 ;;
    --bad-runs=*) bad_runs=${1#*=}; shift ;;
    --skip-bad) skip_bad=1; shift ;;
    --huge) huge=1; shift ;;
    --gaia) gaia=1; shift ;;
    --gaia-runs) gaia_runs=$2; shift 2 ;;
    --gaia-runs=*) gaia_runs=${1#*=}; shift ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "run_bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[[ $runs =~ ^[1-9][0-9]*$ && $bad_runs =~ ^[1-9][0-9]*$ && $huge_runs =~ ^[1-9][0-9]*$ ]] ||
  { echo "run_bench.sh: runs must be positive" >&2; exit 2; }

if [[ -n ${PYTHON:-} ]]; then py=$PYTHON
elif [[ -x /usr/bin/python3 ]]; then py=/usr/bin/python3
else py=python3; fi

use_hyperfine=0
if [[ -z ${BENCH_NO_HYPERFINE:-} ]] && command -v hyperfine >/dev/null; then use_hyperfine=1; fi
if ! [[ -x /usr/bin/time ]] || ! /usr/bin/time -f %R -o /dev/null true 2>/dev/null; then
  echo "run_bench.sh: GNU time (/usr/bin/time, Debian package time) is needed for memory and page faults" >&2
  exit 2
fi

say() { printf '%s\n' "$*" >&2; }

# --- build ------------------------------------------------------------------
if [[ -z $cli ]]; then
  cd "$repo"
  if [[ ! -f $build_dir/CMakeCache.txt ]]; then
    say "== configuring $build_dir (Release)"
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DTAVIRCONV_WINDOW=OFF -DTAVIRCONV_TESTS=OFF >&2
  fi
  say "== building tavirconv-cli"
  cmake --build "$build_dir" -j2 --target tavirconv-cli >&2
  cli=$repo/$build_dir/bin/tavirconv-cli
fi
[[ $cli == /* ]] || cli=$PWD/$cli
[[ -x $cli ]] || { say "run_bench.sh: no executable at $cli"; exit 2; }
if [[ -n $baseline ]]; then
  [[ $baseline == /* ]] || baseline=$PWD/$baseline
  [[ -x $baseline ]] || { say "run_bench.sh: no executable at $baseline"; exit 2; }
fi
# The generator of the Tycho-2 and UCAC4 files, built beside the program.
cd "$repo"
[[ -f $build_dir/CMakeCache.txt ]] ||
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DTAVIRCONV_WINDOW=OFF -DTAVIRCONV_TESTS=OFF >&2
cmake --build "$build_dir" -j2 --target make_catalogue_files >&2
make_files=$repo/$build_dir/bin/make_catalogue_files

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavirconv-bench.XXXXXX")
if ((keep)); then say "== keeping $tmp"; else trap 'rm -rf "$tmp"' EXIT; fi
cd "$tmp"

# --- measuring --------------------------------------------------------------

# median_time RUNS CMD...: median wall time in seconds over RUNS runs, after
# one warm-up run.  Output of the command is discarded.
median_time() {
  local n=$1; shift
  if ((use_hyperfine)); then
    local line
    line=$(printf '%q ' "$@")
    if ! hyperfine -N --style none --output=null --warmup 1 --runs "$n" \
      --export-json "$tmp/hyperfine.json" -- "$line" >/dev/null 2>"$tmp/hyperfine.err"; then
      cat "$tmp/hyperfine.err" >&2
      return 1
    fi
    "$py" -c 'import json,sys; print("%.6f" % json.load(open(sys.argv[1]))["results"][0]["median"])' \
      "$tmp/hyperfine.json"
  else
    local i t0 t1
    "$@" >/dev/null 2>&1
    for ((i = 0; i < n; i++)); do
      t0=$(date +%s.%N)
      "$@" >/dev/null 2>&1
      t1=$(date +%s.%N)
      echo "$t1 - $t0" | awk '{ printf "%.6f\n", $1 - $3 }'
    done | sort -g | awk '{ v[NR] = $1 } END { printf "%.6f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
  fi
}

# interleaved RUNS CMD... [-- CMD...]...: the commands in turn, their
# medians and the ratio of the last two by round (bench/interleaved.py).
interleaved() { "$py" "$repo/bench/interleaved.py" "$@"; }

# checked_run CMD...: one run under GNU time with standard output discarded
# and standard error kept in $tmp/stderr; sets run_status, run_rss_kib (peak
# resident memory, KiB), run_faults (minor page faults) and run_seconds.
checked_run() {
  set +e
  /usr/bin/time -f '%M %R %e' -o "$tmp/usage" "$@" >/dev/null 2>"$tmp/stderr"
  run_status=$?
  set -e
  read -r run_rss_kib run_faults run_seconds < <(tail -n 1 "$tmp/usage")
  [[ $run_rss_kib =~ ^[0-9]+$ ]] || run_rss_kib=0
  [[ $run_faults =~ ^[0-9]+$ ]] || run_faults=0
}

mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
# The memory bound of a run that keeps STARS stars: 16 MiB and 24 bytes a star.
bound_kib() { echo $(( 16 * 1024 + (24 * $1 + 1023) / 1024 )); }
le() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }'; }
times() { awk -v f="$1" -v t="$2" 'BEGIN { printf "%.4f", f * t }'; }
# verdict VALUE LIMIT [OK]: PASS or MISS, or "n/a" when OK is 0 (a run
# failed, so there is nothing to judge).
verdict() {
  if [[ ${3:-1} != 1 ]]; then echo n/a
  elif le "$1" "$2"; then echo PASS
  else echo MISS; fi
}

misses=0
broken=0
results=()   # lines of the target table
# target NAME VALUE LIMIT UNIT OK: one row of the target table.
target() {
  local v
  v=$(verdict "$2" "$3" "${5:-1}")
  [[ $v != MISS ]] || misses=$((misses + 1))
  results+=("$(printf '%-52s %12s %12s %6s   %s' "$1" "$2 $4" "$3 $4" "x$(ratio "$2" "$3")" "$v")")
}

# convert LAYOUT INPUT STEP RUNS: checked run plus timing; sets conv_ok,
# conv_time, conv_rss_kib, conv_faults, conv_stars.
convert() {
  local layout=$1 input=$2 step=$3 n=$4 db
  conv_ok=0
  db=${layout}_tavr.dat
  local cmd=("$cli" --catalogue "$layout" --input "$input" --limit 23.4 --step "$step")
  checked_run "${cmd[@]}"
  conv_rss_kib=$run_rss_kib conv_faults=$run_faults
  conv_stars=$(sed -n 's/^Ready\.   Stars done:\([0-9]*\)$/\1/p' "$tmp/stderr" | tail -n 1)
  conv_time=0
  if ((run_status != 0)); then
    say "   tavirconv-cli exited $run_status for $input step $step:"
    tail -n 3 "$tmp/stderr" | sed 's/^/     /' >&2
    broken=1
    return
  fi
  if [[ -n $conv_stars && -f $db ]]; then
    local expect=$((111 + 11 * conv_stars)) got
    got=$(stat -c %s "$db")
    ((got == expect)) || { say "   $db is $got bytes, expected $expect for $conv_stars stars"; broken=1; return; }
  else
    say "   no 'Ready.   Stars done:N' line or no $db after $input step $step"
    broken=1
    return
  fi
  conv_ok=1
  ((n > 0)) && conv_time=$(median_time "$n" "${cmd[@]}")
  return 0
}

say "== tools: timing by $( ((use_hyperfine)) && echo hyperfine || echo 'a date loop'), memory and page faults by GNU time"
say "== cli: $cli"

# --- catalogues -------------------------------------------------------------
gen() { "$py" "$repo/scripts/make_catalogue.py" --seed 1 --imperfect 0.01 --check "$@"; }
say "== generating sao.txt (259,000 lines) and ppm.txt (469,000 lines) in $tmp"
# The SAO lines are cut after column 102 (past every column the converter
# reads), so that a line takes about 104 bytes, not 206, as in the catalogue
# of 27 MB that the targets were set on: what a line costs to convert is then
# not hidden behind the copying of columns nobody reads.
gen --layout sao --stars $((259000 - 44)) -o sao206.txt
LC_ALL=C sed -E 's/^(.{102})[^\r]*/\1/' sao206.txt >sao.txt
rm -f sao206.txt
gen --layout ppm --stars $((469000 - 44)) -o ppm.txt
# LINES lines of SAO catalogue: its header, then its stars over and over.
repeated_sao() {
  { head -n 44 sao.txt; while :; do tail -n +45 sao.txt || return 0; done; } | head -n "$1"
}
say "== writing tycho.txt (2,500,000 lines of the SAO stars, cut after column 102, repeated)"
repeated_sao 2500000 >tycho.txt

say "== writing Tycho-2 at full size: tycho2/ (20 parts and the supplements) and tycho2gz/, gzip -6 each"
"$make_files" tycho2 tycho2 --seed 1
mkdir tycho2gz
for f in tycho2/*; do gzip -6 -c "$f" >"tycho2gz/$(basename "$f").gz"; done
tycho2_files=(tycho2/suppl_1.dat tycho2/suppl_2.dat tycho2/tyc2.dat.*)
tycho2gz_files=(tycho2gz/suppl_1.dat.gz tycho2gz/suppl_2.dat.gz tycho2gz/tyc2.dat.*.gz)

say "== writing catalogues with their ReadMe: hip/ (Hipparcos size, 118,218 records of 450 bytes), readme/ (Tycho-2 size, 2,539,913 narrow records) and readmegz/, gzip -6"
"$make_files" hipparcos hip --seed 1
"$make_files" readme readme --seed 1
mkdir readmegz
cp readme/ReadMe readmegz/
gzip -6 -c readme/stars.dat >readmegz/stars.dat.gz
mkdir copies

table=()
baseline_rows=()
# A round of the two smaller catalogues takes a tenth of a Tycho-size one:
# they get three times the rounds, for ratios as steady.
for entry in "sao:sao:2:3" "ppm:ppm:2:3" "tycho:sao:1.2:1" "tycho2:sao:1.5:1" "hip:sao:1.5:3" "readme:sao:1.5:1"; do
  IFS=: read -r name layout cp_times more <<<"$entry"
  folder_files=()
  case $name in
    tycho2) folder_files=("${tycho2_files[@]}") ;;
    hip) folder_files=(hip/hip_main.dat) ;;
    readme) folder_files=(readme/stars.dat) ;;
  esac
  if ((${#folder_files[@]})); then
    input=$name
    size=$(cat "${folder_files[@]}" | wc -c)
    lines=$(cat "${folder_files[@]}" | wc -l)
    copy=(cp "${folder_files[@]}" copies/)
    read_all=(sh -c 'cat "$@" >/dev/null' cat "${folder_files[@]}")
  else
    input=$name.txt
    size=$(stat -c %s "$input")
    lines=$(wc -l <"$input")
    copy=(cp "$input" copy.txt)
    read_all=(sh -c 'cat "$@" >/dev/null' cat "$input")
  fi
  say "== $name: step 25 and step 0.1, checked"
  convert "$layout" "$input" 25 0
  rss25=$conv_rss_kib f25=$conv_faults stars25=$conv_stars ok25=$conv_ok
  convert "$layout" "$input" 0.1 0
  rss01=$conv_rss_kib f01=$conv_faults stars01=$conv_stars ok01=$conv_ok
  [[ $stars25 == "$stars01" ]] || { say "   stars done differ: step 25 gave $stars25, step 0.1 gave $stars01"; broken=1; }
  say "== $name: cat to /dev/null, cp, step 25 and step 0.1 in turn, $((runs * more)) rounds"
  { read -r t_cat t_cp t25 t01 r01; read -r c_cat c_cp c25 c01; } < <(interleaved $((runs * more)) "${read_all[@]}" \
    -- "${copy[@]}" \
    -- "$cli" --catalogue "$layout" --input "$input" --limit 23.4 --step 25 \
    -- "$cli" --catalogue "$layout" --input "$input" --limit 23.4 --step 0.1)
  rm -f copy.txt copies/*
  if [[ -n $baseline && ($name == sao || $name == ppm) ]]; then
    for step in 25 0.1; do
      say "== $name: step $step against $baseline, $((runs * more)) rounds"
      { read -r t_old t_new r_new; read -r _; } < <(interleaved $((runs * more)) \
        "$baseline" --catalogue "$layout" --input "$input" --limit 23.4 --step "$step" \
        -- "$cli" --catalogue "$layout" --input "$input" --limit 23.4 --step "$step")
      baseline_rows+=("$(printf '%-6s %8s %9.4f %9.4f %8s' "$name" "$step" "$t_old" "$t_new" "x$r_new")")
      target "$name: step $step / --compare-with <= 1.02, by round" "$r_new" 1.02 ""
    done
  fi
  per_line() { awk -v c="$1" -v n="$lines" 'BEGIN { printf "%.0f", c * 1e9 / n }'; }
  table+=("$(printf '%-6s %9s %9s %8.4f %8.4f %8.4f %6s %8.4f %6s %8s %8s %8s %8s %8s %9s %7s %7s' \
    "$name" "$(mib $((size / 1024)))" "$lines" "$t_cat" "$t_cp" "$t25" "x$(ratio "$t25" "$t_cp")" "$t01" \
    "x$(ratio "$t01" "$t25")" "x$r01" \
    "$(mib "$rss25")" "$(mib "$rss01")" "$f25" "$f01" "${stars25:-?}" "$(per_line "$c25")" "$(per_line "$c_cat")")")

  ok=$((ok25 && ok01))
  target "$name: step 25 <= $cp_times x cp" "$t25" "$(times "$cp_times" "$t_cp")" s "$ok25"
  target "$name: step 0.1 / step 25 <= 1.05, by round" "$r01" 1.05 "" "$ok"
  peak=$((rss25 > rss01 ? rss25 : rss01))
  target "$name: peak RSS <= 16 MiB + 24 B x ${stars25:-?} stars" "$(mib "$peak")" "$(mib "$(bound_kib "${stars25:-0}")")" MiB "$ok"
  if [[ $name == sao ]]; then
    faults=$((f25 > f01 ? f25 : f01))
    target "sao: minor page faults <= 3000" "$faults" 3000 "" "$ok"
  fi
  if [[ $name == tycho ]]; then
    # CPU time (user and system, all threads) of step 25 by star line.
    tycho_ns=$(per_line "$c25")
    target "tycho: CPU of step 25 per line <= 80 ns" "$tycho_ns" 80 ns "$ok25"
  fi
  rm -f "${layout}_tavr.dat"
done

# --- the Tycho-size catalogue gzip-compressed, as one file ---------------------
say "== tycho.txt.gz: checked, then zcat and step 25 in turn, $runs rounds"
gzip -6 -c tycho.txt >tycho.txt.gz
convert sao tycho.txt.gz 25 0
one_gz_ok=$conv_ok one_gz_rss=$conv_rss_kib one_gz_stars=$conv_stars
{ read -r t_zcat1 tgz1 rgz1; read -r _; } < <(interleaved "$runs" sh -c 'zcat "$1" >/dev/null' zcat tycho.txt.gz \
  -- "$cli" --input tycho.txt.gz --limit 23.4 --step 25)
one_gz_row=$(printf '%-9s %9s %8.4f %8.4f %6s %8s %9s' tycho.gz "$(mib $(( $(stat -c %s tycho.txt.gz) / 1024 )))" \
  "$t_zcat1" "$tgz1" "x$(ratio "$tgz1" "$t_zcat1")" "$(mib "$one_gz_rss")" "${one_gz_stars:-?}")
target "tycho gzip'd: step 25 <= 0.35 x zcat" "$tgz1" "$(times 0.35 "$t_zcat1")" s "$one_gz_ok"
rm -f sao_tavr.dat tycho.txt.gz

# --- Tycho-2 as the data centre ships it: gzip-compressed parts --------------
say "== tycho2gz: checked, then zcat and step 25 in turn, $runs rounds"
convert sao tycho2gz 25 0
gz_ok=$conv_ok gz_rss=$conv_rss_kib gz_stars=$conv_stars
{ read -r t_zcat tgz rgz; read -r _; } < <(interleaved "$runs" sh -c 'zcat "$@" >/dev/null' zcat "${tycho2gz_files[@]}" \
  -- "$cli" --input tycho2gz --limit 23.4 --step 25)
gz_row=$(printf '%-9s %9s %8.4f %8.4f %6s %8s %9s' tycho2gz "$(mib $(( $(cat "${tycho2gz_files[@]}" | wc -c) / 1024 )))" \
  "$t_zcat" "$tgz" "x$(ratio "$tgz" "$t_zcat")" "$(mib "$gz_rss")" "${gz_stars:-?}")
target "tycho2 gzip parts: step 25 <= 0.7 x zcat" "$tgz" "$(times 0.7 "$t_zcat")" s "$gz_ok"
rm -f sao_tavr.dat

# --- a ReadMe catalogue of Tycho-2's size, its data file gzip'd ---------------
say "== readmegz: checked, then zcat and step 25 in turn, $runs rounds"
convert sao readmegz 25 0
rgz_ok=$conv_ok rgz_rss=$conv_rss_kib rgz_stars=$conv_stars
{ read -r t_rzcat trgz _; read -r _; } < <(interleaved "$runs" sh -c 'zcat "$1" >/dev/null' zcat readmegz/stars.dat.gz \
  -- "$cli" --input readmegz --limit 23.4 --step 25)
readme_gz_row=$(printf '%-9s %9s %8.4f %8.4f %6s %8s %9s' readmegz "$(mib $(( $(stat -c %s readmegz/stars.dat.gz) / 1024 )))" \
  "$t_rzcat" "$trgz" "x$(ratio "$trgz" "$t_rzcat")" "$(mib "$rgz_rss")" "${rgz_stars:-?}")
target "readme gzip'd: step 25 <= 0.7 x zcat" "$trgz" "$(times 0.7 "$t_rzcat")" s "$rgz_ok"
rm -f sao_tavr.dat

# --- an empty catalogue: what a run costs before it reads a byte ------------
say "== empty: checked, then cp of an empty file and step 25 in turn, $((runs * 3)) rounds"
: >empty.txt
convert sao empty.txt 25 0
empty_ok=$conv_ok empty_rss=$conv_rss_kib empty_faults=$conv_faults
read -r t_cp_empty t_empty _ < <(interleaved $((runs * 3)) cp empty.txt empty_copy.txt \
  -- "$cli" --catalogue sao --input empty.txt --limit 23.4 --step 25)
empty_extra=$(awk -v a="$t_empty" -v b="$t_cp_empty" 'BEGIN { printf "%.4f", a - b }')
empty_row=$(printf '%-6s %8.4f %8.4f %8.4f %8s %8s' empty "$t_cp_empty" "$t_empty" "$empty_extra" \
  "$(mib "$empty_rss")" "$empty_faults")
target "empty catalogue: step 25 <= cp of an empty file + 3 ms" "$t_empty" \
  "$(awk -v t="$t_cp_empty" 'BEGIN { printf "%.4f", t + 0.003 }')" s "$empty_ok"
rm -f sao_tavr.dat empty.txt empty_copy.txt

# --- bad input --------------------------------------------------------------
bad=()
if ((!skip_bad)); then
  # One line with no break, made of star-line text repeated; and LF-only
  # empty lines.  Each at full and at half size.
  star=$(sed -n '45p' sao.txt | tr -d '\r\n')
  long_line() { head -c "$1" < <(while :; do printf '%s' "$star$star$star$star$star$star$star$star"; done) >"$2"; }
  say "== generating the bad inputs"
  long_line 100000000 line100.txt
  long_line 50000000 line50.txt
  head -c 10000000 /dev/zero | tr '\0' '\n' >empty10m.txt
  head -c 5000000 /dev/zero | tr '\0' '\n' >empty5m.txt

  for pair in "one 100 MB line:line100.txt:line50.txt" "10 million empty lines:empty10m.txt:empty5m.txt"; do
    IFS=: read -r name full half <<<"$pair"
    size=$(stat -c %s "$full")
    say "== bad input: $name"
    t_cp=$(median_time "$bad_runs" cp "$full" copy.txt)
    rm -f copy.txt
    convert sao "$full" 0.1 "$bad_runs"
    t_full=$conv_time rss_full=$conv_rss_kib f_full=$conv_faults ok_full=$conv_ok
    convert sao "$half" 0.1 "$bad_runs"
    t_half=$conv_time ok_half=$conv_ok
    target "$name: peak RSS <= 16 MiB" "$(mib "$rss_full")" 16.0 MiB "$ok_full"
    # Linear time doubles from half to full size, quadratic quadruples; the
    # cut between them is 3.
    target "$name: full size <= 3 x half size" "$t_full" "$(times 3 "$t_half")" s $((ok_full && ok_half))
    bad+=("$(printf '%-24s %9s %8.4f %8.4f %6s %9s %8s %9.4f' "$name" "$(mib $((size / 1024)))" \
      "$t_cp" "$t_full" "x$(ratio "$t_full" "$t_cp")" "$(mib "$rss_full")" "$f_full" "$t_half")")
    rm -f sao_tavr.dat
  done
fi

# --- UCAC4 at full size, from its zone files on disk ---------------------------
huge_row=""
if ((huge)); then
  say "== UCAC4: generating 900 zone files of 113,780,093 records (about 8.9 GB) in $tmp/UCAC4"
  "$make_files" ucac4 UCAC4 --seed 1
  zone_bytes=$(du -cb UCAC4/u4b/z* | tail -n 1 | cut -f 1)
  say "== UCAC4: step 0.1, checked"
  convert ppm UCAC4 0.1 0
  u_ok=$conv_ok u_rss=$conv_rss_kib u_faults=$conv_faults u_stars=$conv_stars
  mkdir zone_copies
  say "== UCAC4: cp of the zone files and step 0.1 in turn, $huge_runs rounds"
  { read -r t_ucp t_u r_u; read -r _; } < <(interleaved "$huge_runs" sh -c 'cp UCAC4/u4b/z* zone_copies/' \
    -- "$cli" --catalogue ppm --input UCAC4 --limit 23.4 --step 0.1)
  rm -rf zone_copies
  target "ucac4: step 0.1 <= 2 x cp of the zone files" "$t_u" "$(times 2 "$t_ucp")" s "$u_ok"
  # 16 MiB and 14 bytes a star kept.
  u_bound=$(( 16 * 1024 + (14 * ${u_stars:-0} + 1023) / 1024 ))
  target "ucac4: peak RSS <= 16 MiB + 14 B x ${u_stars:-?} stars" "$(mib "$u_rss")" "$(mib "$u_bound")" MiB "$u_ok"
  huge_row=$(printf '%-6s %9s %8.2f %8.2f %6s %9s %8s %10s' ucac4 "$(mib $((zone_bytes / 1024)))" "$t_ucp" "$t_u" \
    "x$(ratio "$t_u" "$t_ucp")" "$(mib "$u_rss")" "$u_faults" "${u_stars:-?}")
  rm -rf UCAC4 ppm_tavr.dat
fi

# --- report -----------------------------------------------------------------
echo
echo "tavirconv-cli benchmark, $(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores; catalogues: medians of $((3 * runs)) rounds (SAO, PPM) and $runs (Tycho size, Tycho-2) of cp, step 25 and step 0.1 in turn"
echo "cli: $("$cli" --version 2>/dev/null | head -n 1 || true)"
echo "timing: python perf_counter around each run (catalogues); $( ((use_hyperfine)) && hyperfine --version || echo 'a date loop') (bad inputs)   memory and minor page faults: GNU time %M %R"
echo
echo "All conversions: --limit 23.4.  Times in seconds, memory peak resident MiB, faults = minor page faults,"
echo "cat = cat of the files to /dev/null, cp = cp over an existing copy; ns/line = CPU time (user and system, all threads) of step 25 by line of the file;"
echo "cat ns = the same of cat: what reading the file alone costs."
printf '%-6s %9s %9s %8s %8s %8s %6s %8s %6s %8s %8s %8s %8s %8s %9s %7s %7s\n' catalogue "file MiB" lines cat cp "step 25" "/cp" \
  "step 0.1" "/25" "by round" "RSS 25" "RSS 0.1" "faults25" "faults.1" stars "ns/line" "cat ns"
printf '%s\n' "${table[@]}"
if ((${#bad[@]})); then
  echo
  echo "Bad input (SAO, --limit 23.4 --step 0.1; medians of $bad_runs runs):"
  printf '%-24s %9s %8s %8s %6s %9s %8s %9s\n' case "file MiB" cp time "/cp" "RSS MiB" faults "half time"
  printf '%s\n' "${bad[@]}"
fi
echo
echo "An empty catalogue, --catalogue sao --limit 23.4 --step 25 against cp of an empty file over its copy (medians of $((3 * runs)) rounds in turn):"
printf '%-6s %8s %8s %8s %8s %8s\n' run cp "step 25" extra "RSS MiB" faults
echo "$empty_row"
echo
echo "The Tycho-size catalogue gzip'd as one file, Tycho-2's gzip parts and the Tycho-size ReadMe catalogue's"
echo "gzip'd data file, --limit 23.4 --step 25 against zcat"
echo "of them to /dev/null (medians of $runs rounds in turn):"
printf '%-9s %9s %8s %8s %6s %8s %9s\n' run "gz MiB" zcat "step 25" "/zcat" "RSS MiB" stars
echo "$one_gz_row"
echo "$gz_row"
echo "$readme_gz_row"
if ((${#baseline_rows[@]})); then
  echo
  echo "Against $baseline, in the same rounds (medians; the ratio by round):"
  printf '%-6s %8s %9s %9s %8s\n' catalogue step "that one" "this one" "by round"
  printf '%s\n' "${baseline_rows[@]}"
fi
if [[ -n $huge_row ]]; then
  echo
  echo "UCAC4, 900 zone files on disk, --catalogue ppm --limit 23.4 --step 0.1 (medians of $huge_runs rounds, cp and the conversion in turn):"
  printf '%-6s %9s %8s %8s %6s %9s %8s %10s\n' run "file MiB" cp "step 0.1" "/cp" "RSS MiB" faults stars
  echo "$huge_row"
fi
if ((gaia)); then
  echo
  echo "Tables with named columns (bench/table_bench.sh, medians of $gaia_runs rounds in turn):"
  bash "$repo/bench/table_bench.sh" --cli "$cli" --make-files "$make_files" --runs "$gaia_runs" || misses=$((misses + 1))
fi
echo
echo "Targets:"
printf '%-52s %12s %12s %6s   %s\n' target measured limit ratio verdict
printf '%s\n' "${results[@]}"
echo
if ((broken)); then
  echo "Some runs failed or gave inconsistent output (see above); figures are incomplete."
  exit 2
fi
if ((misses)); then
  echo "$misses target(s) missed."
  exit 1
fi
echo "All targets met."
