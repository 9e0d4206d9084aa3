#!/usr/bin/env bash
# Benchmark of tavirconv-cli inspect and preview on a star database of
# 2.5 million records.
#
#   bench/inspect_bench.sh [--cli PATH] [--stars N] [--runs N] [--keep]
#
# Builds tavirconv-cli in Release (build-bench/) unless --cli names a binary,
# generates a PPM-layout catalogue of N stars (2,500,000 by default, with the
# Milky Way), converts it with --limit 23.4 --step 0.1, and measures as the
# median of several runs (after one warm-up run) the wall time of:
#   - inspect FILE                     target: at most 0.5 s
#   - inspect --records FILE >/dev/null
#   - preview FILE -o sky.png          target: at most 3 s
# and the peak resident memory of each. Prints a table with PASS or MISS and
# exits 1 when a target is missed, 2 when a run failed.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BENCH_BUILD:-build-bench}
cli=""
stars=2500000
runs=5
keep=0
while (($#)); do
  case $1 in
    --cli) cli=$2; shift 2 ;;
    --stars) stars=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "inspect_bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[[ $stars =~ ^[1-9][0-9]*$ && $runs =~ ^[1-9][0-9]*$ ]] || { echo "inspect_bench.sh: --stars and --runs take positive numbers" >&2; exit 2; }
py=${PYTHON:-$(command -v /usr/bin/python3 || command -v python3)}
say() { printf '%s\n' "$*" >&2; }

if [[ -z $cli ]]; then
  cd "$repo"
  [[ -f $build_dir/CMakeCache.txt ]] ||
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DTAVIRCONV_WINDOW=OFF -DTAVIRCONV_TESTS=OFF >&2
  cmake --build "$build_dir" -j2 --target tavirconv-cli >&2
  cli=$repo/$build_dir/bin/tavirconv-cli
fi
[[ $cli == /* ]] || cli=$PWD/$cli

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavirconv-inspect-bench.XXXXXX")
if ((keep)); then say "== keeping $tmp"; else trap 'rm -rf "$tmp"' EXIT; fi
cd "$tmp"

say "== generating a PPM catalogue of $stars stars (a few minutes for 2.5 million)"
"$py" "$repo/scripts/make_catalogue.py" --layout ppm --stars "$stars" --seed 11 --milky-way 0.8 -o catalogue.txt
say "== converting it with --limit 23.4 --step 0.1"
"$cli" --catalogue ppm --input catalogue.txt --limit 23.4 --step 0.1 >/dev/null 2>convert.err
written=$(sed -n 's/^Ready\.   Stars done:\([0-9]*\)$/\1/p' convert.err)
[[ -n $written ]] || { say "the conversion failed:"; tail -n 3 convert.err >&2; exit 2; }
rm catalogue.txt

# seconds RUNS CMD...: the median wall time, after one warm-up run.
seconds() {
  local n=$1 i
  shift
  "$@" >/dev/null 2>&1
  for ((i = 0; i < n; i++)); do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", b - a }'
  done | sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# peak_mib CMD...: the peak resident memory of one run, MiB.
peak_mib() {
  if /usr/bin/time -f %M -o rss "$@" >/dev/null 2>&1; then
    awk '{ printf "%.1f", $1 / 1024 }' rss
  else
    echo "?"
  fi
}

status=0
printf '\n%s records (%s bytes), %s runs each\n\n' "$written" "$(stat -c %s ppm_tavr.dat)" "$runs"
printf '%-34s %9s %9s %9s  %s\n' "command" "median s" "target s" "peak MiB" "verdict"
while IFS='|' read -r name target command; do
  read -ra words <<<"$command"
  words=("$cli" "${words[@]}")
  if ! "${words[@]}" >/dev/null 2>run.err; then
    say "$name failed:"; cat run.err >&2; status=2; continue
  fi
  t=$(seconds "$runs" "${words[@]}")
  verdict="-"
  if [[ $target != - ]]; then
    if awk -v t="$t" -v m="$target" 'BEGIN { exit !(t <= m) }'; then verdict=PASS; else verdict=MISS; ((status == 0)) && status=1; fi
  fi
  printf '%-34s %9s %9s %9s  %s\n' "$name" "$t" "$target" "$(peak_mib "${words[@]}")" "$verdict"
done <<'EOF'
inspect|0.5|inspect ppm_tavr.dat
inspect --records >/dev/null|-|inspect --records ppm_tavr.dat
preview (1600 pixels)|3|preview ppm_tavr.dat -o sky.png
preview equirectangular 4000 px|-|preview ppm_tavr.dat -o sky.png --projection equirectangular --width 4000
EOF
exit "$status"
