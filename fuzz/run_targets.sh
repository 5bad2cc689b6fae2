#!/usr/bin/env bash
# Runs libFuzzer targets of a QUORVEL_FUZZ build, JOBS at a time, each for
# SECONDS after it has replayed its seeds (fuzz/corpus/<target>) and what
# earlier runs kept (<build>/corpus/<target>).
#
#   fuzz/run_targets.sh BUILD_DIR SECONDS JOBS TARGET...
#
# New inputs go to <build>/corpus/<target>, a failing input to
# <build>/crash-<target>-*, each run's output to <build>/log-<target>.txt.
# Every target runs even when one fails; the exit status is 1 when any
# failed, and the end of each failing run's log is printed.
set -uo pipefail
if [ $# -lt 4 ]; then
  echo "usage: $0 BUILD_DIR SECONDS JOBS TARGET..." >&2
  exit 2
fi
build=$1 seconds=$2 jobs=$3
shift 3
source_dir=$(cd "$(dirname "$0")" && pwd)

run_one() {
  local t=$1
  mkdir -p "$build/corpus/$t"
  # A single input may take at most 25 s: a loaded machine runs the
  # sanitized code slowly, and a real hang takes far longer.
  if "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=3072 -print_final_stats=1 \
      -artifact_prefix="$build/crash-$t-" "$build/corpus/$t" "$source_dir/corpus/$t" >"$build/log-$t.txt" 2>&1; then
    echo "ok     fuzz_$t ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/log-$t.txt" | grep -o '[0-9]*$') runs)"
  else
    echo "FAILED fuzz_$t (log: $build/log-$t.txt)"
    tail -n 40 "$build/log-$t.txt"
    return 1
  fi
}
export -f run_one
export build seconds source_dir

printf '%s\n' "$@" | xargs -P "$jobs" -I{} bash -c 'run_one {}' && exit 0
echo "fuzz targets failed: see the FAILED lines above"
exit 1
