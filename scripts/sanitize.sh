#!/usr/bin/env bash
# Builds Quillory with AddressSanitizer and UndefinedBehaviorSanitizer in its
# own build folder (build-sanitize), runs tests under them, then runs each
# fuzz target of the decoders for a bounded time, starting from the corpus in
# fuzz/corpus (copied, so the repository's corpus stays as it is).
#   QUILLORY_SANITIZE_LABELS  test labels to run, one after another (default
#                             'unit|keyring|x11|a11y|e2e'; the desktop and
#                             wayland labels start whole desktops and
#                             compositors of the system and are not run here)
#   ASAN_OPTIONS              leak reports are on (detect_leaks=1) unless set
#   QUILLORY_FUZZ_SECONDS     seconds per fuzz target (default 30; 0 skips fuzzing)
#   QUILLORY_JOBS             build jobs; QUILLORY_TEST_JOBS ctest jobs
# Extra arguments go to ctest (e.g. -R Cache). scripts/test.sh runs this when
# CI=true or QUILLORY_SANITIZER_STAGES=1; run by itself, it goes into the
# private desktop session of scripts/test.sh first.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${QUILLORY_IN_SESSION:-}" != 1 ]; then
  QUILLORY_SKIP_BUILD=1 exec bash "$root/scripts/test.sh" --run bash "$root/scripts/sanitize.sh" "$@"
fi
build=${QUILLORY_SANITIZE_BUILD_DIR:-$root/build-sanitize}
jobs=${QUILLORY_JOBS:-$(nproc)}
seconds=${QUILLORY_FUZZ_SECONDS:-30}
labels=${QUILLORY_SANITIZE_LABELS:-unit|keyring|x11|a11y|e2e}

# -O1 -g1: sanitizers' usual optimisation, and line tables for their reports
# (a smaller, faster build than full debug information). Sanitized code runs
# two to three times slower: every test gets three times its time limit.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
  -DQUILLORY_SANITIZE=address,undefined -DQUILLORY_FUZZ=ON -DQUILLORY_BUILD_BENCH=OFF \
  -DQUILLORY_TEST_TIME_FACTOR=3 >/dev/null
# The unit tests need only their own programs; the other labels need the app,
# its helpers and the target applications: the whole tree.
targets=(--target quillory_unit_tests quillory_fuzz)
[ "$labels" = unit ] || targets=()
started=$(date +%s)
cmake --build "$build" -j "$jobs" "${targets[@]}"
echo "sanitize: the build took $(($(date +%s) - started)) s"

# Any finding fails the run, a leak too; what system libraries keep to the
# end of the process by design is listed in tests/sanitizer/leaks.supp.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/sanitizer/leaks.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# The processes a test starts (the app, its helpers, target applications)
# report into this folder; the test that started them fails on a report
# (tests/support/TestMain.cpp). What a process outliving its test reports
# is found below.
reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export QUILLORY_SANITIZER_REPORTS=$reports

# One label after another, each timed.
status=0
IFS='|' read -r -a label_list <<<"$labels"
for label in "${label_list[@]}"; do
  # A leak inside libatspi, which is built without frame pointers, is told
  # from one of ours only by its whole stack: where the tests or the app read
  # other applications over the accessibility bus, every allocation's stack is
  # unwound in full (slower), so that tests/sanitizer/leaks.supp can match it.
  options=$ASAN_OPTIONS
  case $label in a11y | e2e) options+=":fast_unwind_on_malloc=0" ;; esac
  echo "sanitize: tests labelled $label under address,undefined ($options)"
  started=$(date +%s)
  (cd "$build" && ASAN_OPTIONS=$options ctest --output-on-failure -L "^$label\$" -j "${QUILLORY_TEST_JOBS:-$jobs}" "$@") || status=1
  echo "sanitize: tests labelled $label took $(($(date +%s) - started)) s"
done
while IFS= read -r -d '' report; do
  echo "sanitize: a process that outlived its test reported (${report#"$reports"/}):" >&2
  cat "$report" >&2
  ! grep -q -E "ERROR: |runtime error" "$report" || status=1
done < <(find "$reports" -type f -print0)
[ $status = 0 ] || exit $status

[ "$seconds" -gt 0 ] || exit 0
# The fuzz targets run without leak detection.
export ASAN_OPTIONS=${ASAN_OPTIONS//detect_leaks=1/detect_leaks=0}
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
