#!/usr/bin/env bash
# Seeds every fuzz target from the starter data and runs each for a while; exits non-zero when
# any target crashes, trips a sanitizer, times out or runs out of memory.
#
#   fuzz/run.sh <fuzz build dir> <vdbuild program> [seconds per target] [target ...]
#
# The seconds default to ten minutes of one processor shared by all targets, which run JOBS at
# a time (default: one per processor). Per target, in the build dir:
# seeds/<name> (rebuilt each run), corpus/<name> (grows from run to run), crashes/<name>
# (the inputs that failed) and logs/<name>.log.
set -uo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
vdbuild=$2
seconds=${3:-}
shift $(( $# < 3 ? $# : 3 ))

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$src"/fuzz/targets/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
jobs=${JOBS:-$(nproc)}
if [ -z "$seconds" ]; then seconds=$(( 600 * jobs / ${#targets[@]} )); fi

# The starter data, rebuilt when missing or older than its builder.
data=$build/data
if [ ! -f "$data/.built" ] || [ "$vdbuild" -nt "$data/.built" ]; then
  rm -rf "$data" && "$vdbuild" "$data" >/dev/null && touch "$data/.built" || { echo "vdbuild failed"; exit 1; }
fi

# The targets' scratch start directories; a target that crashes leaves its own behind.
export TMPDIR=$build/tmp
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"

# One target: seeds, a run, and a one-line verdict in results/<name> (plus status/<name>).
run_target() {
  local name=$1
  local program=$build/fuzz/fuzz_$name
  local source_file=$src/fuzz/targets/$name.cpp
  local result=$build/results/$name
  if [ ! -x "$program" ] || [ ! -f "$source_file" ]; then
    echo "fuzz_$name: no such target" >"$result"; return 1
  fi
  local seeds=$build/seeds/$name
  rm -rf "$seeds"
  mkdir -p "$seeds" "$build/corpus/$name" "$build/crashes/$name" "$build/logs"
  # The "// seeds:" line names starter-data files; fuzz/seeds/<name> holds hand-made ones.
  local patterns pattern file
  patterns=$(sed -n 's|^// seeds:||p' "$source_file" | head -1)
  for pattern in $patterns; do
    for file in "$data"/$pattern; do
      [ -f "$file" ] && cp "$file" "$seeds/$(echo "${file#"$data"/}" | tr '/' '_')"
    done
  done
  if [ -d "$src/fuzz/seeds/$name" ]; then cp "$src/fuzz/seeds/$name"/* "$seeds"/ 2>/dev/null; fi

  local log=$build/logs/$name.log
  # No file the game reads needs more than a few megabytes; a loader that asks for hundreds
  # trusted a size it should have checked.
  "$program" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -malloc_limit_mb=512 -close_fd_mask=3 \
    -artifact_prefix="$build/crashes/$name/" "$build/corpus/$name" "$seeds" >"$log" 2>&1
  local status=$?
  local runs
  runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -1)
  if [ $status -eq 0 ]; then
    echo "fuzz_$name: clean, ${runs:-?} runs in ${seconds}s" >"$result"
  else
    { echo "fuzz_$name: FAILED (exit $status); log $log, input in $build/crashes/$name/"
      grep -m3 -E "ERROR: |runtime error:|SUMMARY:" "$log" | sed 's/^/    /'; } >"$result"
    return 1
  fi
}

# The targets run side by side, JOBS at a time (default: one per processor).
rm -rf "$build/results" && mkdir -p "$build/results"
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_target "$name" &
done
wait

failed=()
for name in "${targets[@]}"; do
  cat "$build/results/$name" 2>/dev/null || echo "fuzz_$name: no verdict"
  grep -q ": clean," "$build/results/$name" 2>/dev/null || failed+=("$name")
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}"
  exit 1
fi
echo "every fuzz target ran clean"
