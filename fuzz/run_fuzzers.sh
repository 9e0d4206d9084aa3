#!/usr/bin/env bash
# Runs built fuzz targets: first every kept regression input of a target,
# then the target itself for a bounded time from its seeds.
#
#   run_fuzzers.sh BIN_DIR WORK_DIR SECONDS TARGET...
#
# New corpus entries and crash inputs go under WORK_DIR, never into the
# source tree. Prints each target's executions; exits 1 when any target
# crashes, leaks, hangs or fails a property.
set -uo pipefail

if (($# < 4)); then
  echo "usage: $0 BIN_DIR WORK_DIR SECONDS TARGET..." >&2
  exit 2
fi
bin_dir=$1 work_dir=$2 seconds=$3
shift 3
mkdir -p "$work_dir"
# Absolute, since a target may change its working directory.
bin_dir=$(cd "$bin_dir" && pwd) work_dir=$(cd "$work_dir" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

failed=()
summary=()
for target in "$@"; do
  exe=$bin_dir/$target
  out=$work_dir/$target
  mkdir -p "$out/corpus"
  log=$out/fuzz.log

  regressions=$here/regressions/$target
  if compgen -G "$regressions/*" >/dev/null; then
    if ! "$exe" "$regressions"/* >"$out/regressions.log" 2>&1; then
      echo "== $target: a kept regression input fails again:" >&2
      tail -n 40 "$out/regressions.log" >&2
      failed+=("$target")
      summary+=("$target regressions FAILED")
      continue
    fi
    echo "== $target: $(ls "$regressions" | wc -l) regression inputs pass"
  fi

  echo "== $target: fuzzing for ${seconds}s"
  "$exe" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/" "$out/corpus" "$here/corpus/$target" >"$log" 2>&1
  status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if ((status != 0)); then
    echo "== $target: FAILED (exit $status) after ${execs:-?} executions; inputs kept in $out:" >&2
    grep -E -A 30 'ERROR:|property failed|runtime error|deadly signal|timeout' "$log" | head -n 60 >&2
    failed+=("$target")
    summary+=("$target ${execs:-?} FAILED")
  else
    summary+=("$target ${execs:-?} ok")
  fi
done

echo
printf '%-24s %14s  %s\n' target executions result
for line in "${summary[@]}"; do
  # shellcheck disable=SC2086
  printf '%-24s %14s  %s\n' $line
done
((${#failed[@]} == 0))
