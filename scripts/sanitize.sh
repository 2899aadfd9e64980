#!/usr/bin/env bash
# Builds Quillory with AddressSanitizer and UndefinedBehaviorSanitizer in its
# own build folder (build-sanitize), runs the unit tests under them, then runs
# each fuzz target of the decoders for a bounded time, starting from the
# corpus in fuzz/corpus (copied, so the repository's corpus stays as it is).
#   QUILLORY_FUZZ_SECONDS   seconds per fuzz target (default 30; 0 skips fuzzing)
#   QUILLORY_JOBS           build jobs; QUILLORY_TEST_JOBS ctest jobs
# Extra arguments go to ctest (e.g. -R Cache). scripts/test.sh runs this when
# CI=true or QUILLORY_SANITIZER_STAGES=1.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLORY_SANITIZE_BUILD_DIR:-$root/build-sanitize}
jobs=${QUILLORY_JOBS:-$(nproc)}
seconds=${QUILLORY_FUZZ_SECONDS:-30}

# -O1 -g1: sanitizers' usual optimisation, and line tables for their reports
# (a smaller, faster build than full debug information).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
  -DQUILLORY_SANITIZE=address,undefined -DQUILLORY_FUZZ=ON -DQUILLORY_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target quillory_unit_tests quillory_fuzz

# Any finding fails the run. Leak reports are off: Qt's plugins and font
# caches keep allocations to the end of the process by design.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0:detect_stack_use_after_return=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

echo "sanitize: unit tests under address,undefined"
(cd "$build" && ctest --output-on-failure -L unit -j "${QUILLORY_TEST_JOBS:-$jobs}" "$@")

[ "$seconds" -gt 0 ] || exit 0
work=$(mktemp -d /tmp/quillory-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0
for corpus in "$root"/fuzz/corpus/*/; do
  name=$(basename "$corpus")
  target="$build/fuzz/fuzz_$name"
  mkdir -p "$work/$name"
  cp -r "$corpus". "$work/$name/"
  echo "sanitize: fuzz_$name for ${seconds}s"
  if ! (cd "$work" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        "$work/$name" >"$work/fuzz_$name.log" 2>&1); then
    echo "sanitize: fuzz_$name found a fault:" >&2
    tail -n 60 "$work/fuzz_$name.log" >&2
    mkdir -p "$build/fuzz-findings"
    cp "$work"/crash-* "$work"/timeout-* "$work"/oom-* "$build/fuzz-findings/" 2>/dev/null || true
    status=1
  else
    grep -E "^stat::number_of_executed_units" "$work/fuzz_$name.log" || true
  fi
done
exit $status
