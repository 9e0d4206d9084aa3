#!/usr/bin/env bash
# Benchmark of tavirconv-cli on full-size synthetic catalogues.
#
#   bench/run_bench.sh [--cli PATH] [--runs N] [--bad-runs N] [--skip-bad] [--keep]
#
# Builds tavirconv-cli in Release (build-bench/) unless --cli names a binary,
# writes an SAO catalogue of 259,000 lines and a PPM one of 469,000 lines into
# a temporary folder, and measures, as the median of several runs:
#   - cp of the catalogue, the cost of reading and writing the file once;
#   - the conversion with --limit 23.4 --step 25 (2 bands) and --step 0.1
#     (225 bands);
#   - the peak resident memory of each conversion;
#   - two bad inputs, one 100 MB line without a break and 10 million empty
#     lines, at full and at half size, for memory and for linear time.
# It ends with a table of the targets, PASS or MISS each, and exits 1 when any
# target is missed (2 when something could not be measured).
#
# Environment: BENCH_BUILD (build folder, default build-bench), PYTHON,
# TMPDIR; BENCH_NO_HYPERFINE=1 and BENCH_NO_GNU_TIME=1 force the plain
# fallbacks (a date loop; python's getrusage) even when the tools are there.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BENCH_BUILD:-build-bench}
cli=""
runs=7
bad_runs=5
cp_runs=11
skip_bad=0
keep=0

while (($#)); do
  case $1 in
    --cli) cli=$2; shift 2 ;;
    --cli=*) cli=${1#*=}; shift ;;
    --runs) runs=$2; shift 2 ;;
    --runs=*) runs=${1#*=}; shift ;;
    --bad-runs) bad_runs=$2; shift 2 ;;
    --bad-runs=*) bad_runs=${1#*=}; shift ;;
    --skip-bad) skip_bad=1; shift ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "run_bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[[ $runs =~ ^[1-9][0-9]*$ && $bad_runs =~ ^[1-9][0-9]*$ ]] || { echo "run_bench.sh: runs must be positive" >&2; exit 2; }

if [[ -n ${PYTHON:-} ]]; then py=$PYTHON
elif [[ -x /usr/bin/python3 ]]; then py=/usr/bin/python3
else py=python3; fi

use_hyperfine=0
if [[ -z ${BENCH_NO_HYPERFINE:-} ]] && command -v hyperfine >/dev/null; then use_hyperfine=1; fi
use_gnu_time=0
if [[ -z ${BENCH_NO_GNU_TIME:-} ]] && [[ -x /usr/bin/time ]] && /usr/bin/time -f %M -o /dev/null true 2>/dev/null; then
  use_gnu_time=1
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

# checked_run CMD...: one run with standard output discarded and standard
# error kept in $tmp/stderr; sets run_status and run_rss_kib (peak resident
# memory of the process, KiB).
checked_run() {
  if ((use_gnu_time)); then
    set +e
    /usr/bin/time -f %M -o "$tmp/rss" "$@" >/dev/null 2>"$tmp/stderr"
    run_status=$?
    set -e
    run_rss_kib=$(tail -n 1 "$tmp/rss")
  else
    set +e
    "$py" - "$tmp/rss" "$@" >/dev/null 2>"$tmp/stderr" <<'EOF'
import resource, subprocess, sys
status = subprocess.run(sys.argv[2:]).returncode
with open(sys.argv[1], "w") as f:
    f.write("%d\n" % resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
sys.exit(status if status >= 0 else 128 - status)
EOF
    run_status=$?
    set -e
    run_rss_kib=$(cat "$tmp/rss")
  fi
  [[ $run_rss_kib =~ ^[0-9]+$ ]] || run_rss_kib=0
}

mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
bound_kib() { echo $(( ($1 * 2) / 1024 + 32 * 1024 )); }
le() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }'; }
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
note() { results+=("$(printf "$@")"); }

# convert LAYOUT INPUT STEP RUNS: checked run plus timing; sets conv_ok,
# conv_time, conv_rss_kib, conv_stars.
convert() {
  local layout=$1 input=$2 step=$3 n=$4 db
  conv_ok=0
  db=${layout}_tavr.dat
  local cmd=("$cli" --catalogue "$layout" --input "$input" --limit 23.4 --step "$step")
  checked_run "${cmd[@]}"
  conv_rss_kib=$run_rss_kib
  conv_stars=$(sed -n 's/.*Ready\.   Stars done:\([0-9]*\).*/\1/p' "$tmp/stderr" | tail -n 1)
  if ((run_status != 0)); then
    say "   tavirconv-cli exited $run_status for $layout step $step:"
    tail -n 3 "$tmp/stderr" | sed 's/^/     /' >&2
    broken=1
    conv_time=0
    return
  fi
  conv_ok=1
  if [[ -n $conv_stars && -f $db ]]; then
    local expect=$((111 + 11 * conv_stars)) got
    got=$(stat -c %s "$db")
    ((got == expect)) || { say "   $db is $got bytes, expected $expect for $conv_stars stars"; broken=1; conv_ok=0; }
  else
    say "   no 'Ready.   Stars done:N' line or no $db after $layout step $step"
    broken=1
    conv_ok=0
  fi
  conv_time=$(median_time "$n" "${cmd[@]}")
}

say "== tools: timing by $( ((use_hyperfine)) && echo hyperfine || echo 'a date loop'), memory by $( ((use_gnu_time)) && echo 'GNU time' || echo 'python getrusage')"
say "== cli: $cli"

# --- catalogues -------------------------------------------------------------
gen() { "$py" "$repo/scripts/make_catalogue.py" --seed 1 --imperfect 0.01 --check "$@"; }
say "== generating sao.txt (259,000 lines) and ppm.txt (469,000 lines) in $tmp"
gen --layout sao --stars $((259000 - 44)) -o sao.txt
gen --layout ppm --stars $((469000 - 44)) -o ppm.txt

table=()
for layout in sao ppm; do
  input=$layout.txt
  size=$(stat -c %s "$input")
  lines=$(wc -l <"$input")
  say "== $layout: cp"
  t_cp=$(median_time "$cp_runs" cp "$input" copy.txt)
  rm -f copy.txt
  say "== $layout: step 25"
  convert "$layout" "$input" 25 "$runs"
  t25=$conv_time rss25=$conv_rss_kib stars25=$conv_stars ok25=$conv_ok
  say "== $layout: step 0.1"
  convert "$layout" "$input" 0.1 "$runs"
  t01=$conv_time rss01=$conv_rss_kib stars01=$conv_stars ok01=$conv_ok
  [[ $stars25 == "$stars01" ]] || { say "   stars done differ: step 25 gave $stars25, step 0.1 gave $stars01"; broken=1; }
  table+=("$(printf '%-6s %9s %8s %9.4f %11.4f %12.4f %10s %10s %8s' \
    "$layout" "$(mib $((size / 1024)))" "$lines" "$t_cp" "$t25" "$t01" "$(mib "$rss25")" "$(mib "$rss01")" "${stars25:-?}")")

  lim=$(awk -v t="$t25" 'BEGIN { printf "%.4f", 1.2 * t }')
  v=$(verdict "$t01" "$lim" $((ok25 && ok01))); [[ $v != MISS ]] || misses=$((misses + 1))
  note '%-4s  step 0.1 <= 1.2 x step 25        %9.4f s <= %9.4f s   (x%s)   %s' "$layout" "$t01" "$lim" "$(ratio "$t01" "$t25")" "$v"
  lim=$(awk -v t="$t_cp" 'BEGIN { printf "%.4f", 3 * t }')
  v=$(verdict "$t25" "$lim" "$ok25"); [[ $v != MISS ]] || misses=$((misses + 1))
  note '%-4s  step 25 <= 3 x cp                %9.4f s <= %9.4f s   (x%s)   %s' "$layout" "$t25" "$lim" "$(ratio "$t25" "$t_cp")" "$v"
  bound=$(bound_kib "$size")
  peak=$((rss25 > rss01 ? rss25 : rss01))
  v=$(verdict "$peak" "$bound" $((ok25 && ok01))); [[ $v != MISS ]] || misses=$((misses + 1))
  note '%-4s  peak RSS <= 2 x size + 32 MiB    %9s MiB <= %7s MiB (x%s)   %s' "$layout" "$(mib "$peak")" "$(mib "$bound")" "$(ratio "$peak" "$bound")" "$v"
done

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
    convert sao "$full" 0.1 "$bad_runs"
    t_full=$conv_time rss_full=$conv_rss_kib ok_full=$conv_ok
    convert sao "$half" 0.1 "$bad_runs"
    t_half=$conv_time ok_half=$conv_ok
    bound=$(bound_kib "$size")
    vm=$(verdict "$rss_full" "$bound" "$ok_full"); [[ $vm != MISS ]] || misses=$((misses + 1))
    # Linear time doubles from half to full size, quadratic quadruples; the
    # cut between them is 3.
    r=$(ratio "$t_full" "$t_half")
    vt=$(verdict "$r" 3 $((ok_full && ok_half))); [[ $vt != MISS ]] || misses=$((misses + 1))
    bad+=("$(printf '%-24s %9s %9.4f %9s %10s  %-4s %9.4f  x%-6s %s' "$name" "$(mib $((size / 1024)))" \
      "$t_full" "$(mib "$rss_full")" "$(mib "$bound")" "$vm" "$t_half" "$r" "$vt")")
    rm -f sao_tavr.dat
  done
fi

# --- report -----------------------------------------------------------------
echo
echo "tavirconv-cli benchmark, $(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, medians of $runs runs (cp: $cp_runs)"
echo "cli: $("$cli" --version 2>/dev/null | head -n 1 || true)"
echo "timing: $( ((use_hyperfine)) && hyperfine --version || echo 'date loop')   memory: $( ((use_gnu_time)) && echo 'GNU time %M' || echo 'getrusage(RUSAGE_CHILDREN)')"
echo
echo "All conversions: --limit 23.4.  Times in seconds, memory peak resident MiB."
printf '%-6s %9s %8s %9s %11s %12s %10s %10s %8s\n' layout "file MiB" lines cp "step 25" "step 0.1" "RSS 25" "RSS 0.1" stars
printf '%s\n' "${table[@]}"
echo
echo "Targets:"
printf '%s\n' "${results[@]}"
if ((${#bad[@]})); then
  echo
  echo "Bad input (SAO, --limit 23.4 --step 0.1; medians of $bad_runs runs; memory bound 2 x size + 32 MiB; linear when full/half time <= 3):"
  printf '%-24s %9s %9s %9s %10s  %-4s %9s  %-7s %s\n' case "file MiB" "time" "RSS MiB" "bound MiB" mem "half time" ratio linear
  printf '%s\n' "${bad[@]}"
fi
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
