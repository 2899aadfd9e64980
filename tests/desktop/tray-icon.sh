#!/usr/bin/env bash
# The tray icon on a real desktop (run inside scripts/desktop-session.sh):
# the app, started as a person starts it, registers its icon with the
# desktop's StatusNotifierItem watcher or docks it into the XEmbed tray,
# whichever Qt finds offered; a picture of the screen goes to
# $QUILLORY_GALLERY_DIR.
set -uo pipefail
source "$(dirname "$0")/start-app.sh" "${1:-}" tray

watcher() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher 2>/dev/null | grep -q true
}
registered() {
  # Each item is named by its bus name (well-known or unique) and maybe an
  # object path: one whose bus connection is the app's process.
  local item service
  for item in $(dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:RegisteredStatusNotifierItems 2>/dev/null | sed -n 's/^ *string "\(.*\)"$/\1/p'); do
    service=${item%%/*}
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.GetConnectionUnixProcessID "string:$service" 2>/dev/null |
      grep -q "uint32 $pid\$" && return 0
  done
  return 1
}
docked() {
  # A window of the app embedded in the tray: _XEMBED_INFO on a window of its
  # own, while an XEmbed tray runs (Qt marks its other windows too).
  "${QUILLORY_BUILD_DIR:-build}/tests/quillory-desktop-ready" tray 0 2>/dev/null || return 1
  for w in $(xdotool search --pid "$pid" 2>/dev/null); do
    xprop -id "$w" _XEMBED_INFO 2>/dev/null | grep -q '=' && return 0
  done
  return 1
}

how=""
for _ in $(seq 1 200); do
  if ! kill -0 "$pid" 2>/dev/null; then echo "the app ended:"; cat "$work/app.log"; exit 1; fi
  if watcher && registered; then how="StatusNotifierItem"; break; fi
  if docked; then how="XEmbed tray"; break; fi
  sleep 0.1
done
if [ -z "$how" ]; then
  echo "FAILED: no tray icon ($(watcher && echo 'a StatusNotifierItem watcher runs' || echo 'no StatusNotifierItem watcher'))"
  cat "$work/app.log"
  exit 1
fi
if grep -q "no system tray" "$work/app.log"; then
  echo "FAILED: the app says there is no tray on a desktop that has one"
  exit 1
fi
if [ -n "${QUILLORY_GALLERY_DIR:-}" ]; then
  mkdir -p "$QUILLORY_GALLERY_DIR"
  sleep 1
  import -window root "$QUILLORY_GALLERY_DIR/${QUILLORY_DESKTOP:-desktop}-tray.png" 2>/dev/null || true
fi
echo "1 passed, 0 failed: the icon is in the tray ($how)"
