#!/usr/bin/env bash
# Builds Quillory and runs its tests inside a private desktop session:
# Xvfb + openbox + trayer, a private D-Bus session bus with an unlocked
# gnome-keyring and the AT-SPI bus, all in temporary folders that are removed
# afterwards. Extra arguments go to ctest (e.g. -L unit, -R Cache); with
# --run, the rest of the line is run in the session instead of ctest
# (e.g. --run build/bench/bench_e2e); QUILLORY_SKIP_BUILD=1 runs it without
# building first. In CI the sanitizer and fuzz stages follow the tests (see
# scripts/sanitize.sh).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLORY_BUILD_DIR:-$root/build}
jobs=${QUILLORY_JOBS:-$(nproc)}

if [ "${QUILLORY_IN_SESSION:-}" != 1 ] && [ "${QUILLORY_SKIP_DEPS:-}" != 1 ]; then
  bash "$root/scripts/install-deps.sh"
fi

if [ "${QUILLORY_SKIP_BUILD:-}" != 1 ] || [ "${1:-}" != "--run" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "$jobs"
fi

# When called again from inside the session, just run ctest.
if [ "${QUILLORY_IN_SESSION:-}" = 1 ]; then
  if [ "${1:-}" = "--run" ]; then
    shift
    exec "$@"
  fi
  # CI (CI=true, or QUILLORY_SANITIZER_STAGES=1) then runs the unit, keyring,
  # x11, a11y and e2e tests under the sanitizers and each fuzz target for a
  # bounded time
  # (scripts/sanitize.sh); a run with ctest arguments stays a plain ctest.
  if [ $# -eq 0 ] && { [ "${CI:-}" = true ] || [ "${QUILLORY_SANITIZER_STAGES:-}" = 1 ]; }; then
    (cd "$build" && ctest --output-on-failure -j "${QUILLORY_TEST_JOBS:-$jobs}")
    exec bash "$root/scripts/sanitize.sh"
  fi
  cd "$build"
  exec ctest --output-on-failure -j "${QUILLORY_TEST_JOBS:-$jobs}" "$@"
fi

session=$(mktemp -d /tmp/quillory-session.XXXXXX)
mkdir -p "$session/home" "$session/runtime"
chmod 700 "$session/runtime"
pids=()

cleanup() {
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  sleep 0.2
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill -9 "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$session"
}
trap cleanup EXIT

source "$root/scripts/session-services.sh"
use_session_home
export XDG_CURRENT_DESKTOP=openbox
unset WAYLAND_DISPLAY SESSION_MANAGER

# X server on a free display number.
start_display 1600x1000x24 || { echo "test.sh: Xvfb did not start" >&2; cat "$session/xvfb.log" >&2; exit 1; }

# Window manager and tray host.
openbox --sm-disable >"$session/openbox.log" 2>&1 &
pids+=($!)
trayer --edge bottom --align right --widthtype request --height 24 >"$session/trayer.log" 2>&1 &
pids+=($!)

# D-Bus session bus, unlocked keyring and AT-SPI bus.
start_session_services

set +e
QUILLORY_IN_SESSION=1 "$0" "$@"
status=$?
set -e
exit $status
