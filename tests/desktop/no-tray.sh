#!/usr/bin/env bash
# The app on a desktop with no tray (run inside scripts/desktop-session.sh):
# started as a person starts it, it opens its main window; closed with Alt+F4
# as a person closes it, the app keeps running and its notice says how to get
# the window back. A picture of the screen goes to $QUILLORY_GALLERY_DIR.
set -uo pipefail
source "$(dirname "$0")/start-app.sh" "${1:-}" notray

fail() {
  echo "FAILED: $*"
  cat "$work/app.log"
  exit 1
}
# Waits up to $1 tenths of a second, by the clock, for the command that
# follows (under load each try itself takes time).
within() {
  local until=$(($(date +%s%N) / 100000000 + $1))
  shift
  while :; do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || fail "the app ended"
    [ $(($(date +%s%N) / 100000000)) -lt "$until" ] || return 1
    sleep 0.1
  done
}
# Every call to the X server is bounded: a desktop that stops answering
# (a shell stuck with the server grabbed) is named, and the waits go on by
# the clock, instead of a check that hangs silently until it is killed.
x() {
  timeout 10 "$@"
  local status=$?
  [ $status -eq 124 ] && echo "the X server did not answer $1 $2 within 10 s ($SECONDS s in)" >&2
  return $status
}
step() { echo "$SECONDS s: $*"; }
logged() { grep -q "$1" "$work/app.log"; }
window() { x xdotool search --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n1; }
viewable() { x xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
focused() { [ "$(x xdotool getactivewindow 2>/dev/null)" = "$(window '^Quillory$')" ]; }

within 300 logged "Opening main window" || fail "the app opened no window"
step "the app opened its main window"
within 300 focused || fail "the main window never had the keyboard"
main=$(window '^Quillory$')
step "the main window has the keyboard"
close_window() {
  x xdotool keydown alt+F4
  sleep 0.15
  x xdotool keyup alt+F4
}
close_window
# Under load, GNOME Shell at times hands a window's first Alt+F4 to the
# window itself (the app receives the keys; no grab is held, and the press
# after works): a person whose window is still on the screen brings it to the
# front and presses again. What the screen holds then is said, for a failure
# below.
if ! within 50 logged "Main window closed with no system tray"; then
  now=$(window '^Quillory$')
  echo "The first Alt+F4 closed nothing the app heard of (window $main viewable: $(viewable "$main" && echo yes || echo no); the main window now: ${now:-none})"
  if [ -n "$now" ]; then
    main=$now
    x xdotool windowactivate "$main" >/dev/null 2>&1
    within 100 focused
    close_window
  fi
fi
within 300 logged "Main window closed with no system tray" || fail "closing the window told nothing"
step "the app heard the window close"
gone() { ! viewable "$main"; }
within 30 gone || fail "the main window is still on the screen"
notice() { [ -n "$(window 'Quillory is still running')" ]; }
within 100 notice || fail "no notice on the screen"
kill -0 "$pid" 2>/dev/null || fail "the app ended with its window"
picture_of_screen no-tray
echo "1 passed, 0 failed: no tray, the app still runs and says how to get its window back"
