#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer) into ./build-asan and runs each for a while, all at once, starting
# from its seeds in fuzz/corpus/<target>. A crash, a leak, undefined behaviour or a failed check
# ends the run with a failure and leaves the input in build-asan/fuzz/artifacts.
#
#   bash scripts/fuzz.sh                              # each target for 60 seconds
#   KELVO_FUZZ_SECONDS=3600 bash scripts/fuzz.sh      # longer
#   bash scripts/fuzz.sh kelvo_fuzz_snapping          # only the targets named
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KELVO_SANITIZE_BUILD:-build-asan}
seconds=${KELVO_FUZZ_SECONDS:-60}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(kelvo_fuzz_evaluator kelvo_fuzz_dynamic kelvo_fuzz_snapping)
# Each target starts from its committed seeds; a target without any (a misspelt name, an empty
# name, a tree without its corpus) would fuzz from nothing and prove little.
for target in "${targets[@]}"; do
  if [ -z "$target" ] || [ -z "$(ls -A "fuzz/corpus/$target" 2>/dev/null)" ]; then
    echo "no seeds for fuzz target '$target' in fuzz/corpus/$target"
    exit 1
  fi
done

bash scripts/build-asan.sh "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
out=$build/fuzz
mkdir -p "$out/artifacts"
pids=()
for target in "${targets[@]}"; do
  # New inputs go into the build tree; the committed seeds stay as they are.
  mkdir -p "$out/corpus/$target"
  "$out/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$target-" "$out/corpus/$target" "fuzz/corpus/$target" \
    >"$out/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$out/${targets[$i]}.log" | grep -o '[0-9]*$' || true)
    if [ "${runs:-0}" -gt 0 ]; then
      echo "${targets[$i]}: $runs inputs, no failure"
    else
      failed=1
      echo "${targets[$i]} ran no inputs:"
      tail -n 20 "$out/${targets[$i]}.log"
    fi
  else
    failed=1
    echo "${targets[$i]} failed:"
    tail -n 60 "$out/${targets[$i]}.log"
  fi
done
exit $failed
