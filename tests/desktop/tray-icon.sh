#!/usr/bin/env bash
# The tray icon on a real desktop (run inside scripts/desktop-session.sh):
# the app, started as a person starts it, registers its icon with the
# desktop's StatusNotifierItem watcher or docks it into the XEmbed tray,
# whichever Qt finds offered. With its main window closed, a click on the
# icon opens the tray's menu, and "Open Quillory" clicked there brings the
# window back. Under GNOME Shell (with its AppIndicator extension) the shell
# draws the icon in its top bar and opens a menu of its own, read from the
# item over DBusMenu: the icon must stand out from the black bar, and the
# shell's menu is read and clicked as a person does. Pictures of the screen
# go to $QUILLORY_GALLERY_DIR.
set -uo pipefail
# The menu's items and their places are read as a screen reader reads them.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
source "$(dirname "$0")/start-app.sh" "${1:-}" tray
build=${QUILLORY_BUILD_DIR:-build}

watcher() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher 2>/dev/null | grep -q true
}
registered() { [ -n "$(registered_item)" ]; }
# The watcher names each item by its bus name (well-known or unique) and maybe
# an object path ("name/path" in KDE's watcher, "name@/path" in GNOME's
# extension); the app's is the one whose bus connection is its process.
item_service() { echo "${1%%[/@]*}"; }
item_path() {
  case "$1" in
    *@/*) echo "${1#*@}" ;;
    */*) echo "/${1#*/}" ;;
    *) echo /StatusNotifierItem ;;
  esac
}
registered_item() {
  local item service
  for item in $(dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:RegisteredStatusNotifierItems 2>/dev/null | sed -n 's/^ *string "\(.*\)"$/\1/p'); do
    service=$(item_service "$item")
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.GetConnectionUnixProcessID "string:$service" 2>/dev/null |
      grep -q "uint32 $pid\$" && { echo "$item"; return 0; }
  done
  return 1
}
docked() {
  # A window of the app embedded in the tray: _XEMBED_INFO on a window of its
  # own, while an XEmbed tray runs (Qt marks its other windows too).
  "$build/tests/quillory-desktop-ready" tray 0 2>/dev/null || return 1
  # (the icon is the small one on the screen).
  local WIDTH
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    xprop -id "$w" _XEMBED_INFO 2>/dev/null | grep -q '=' || continue
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" -le 64 ] && { icon=$w; return 0; }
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
picture_of_screen tray

fail() {
  echo "FAILED ($how): $*"
  picture_of_screen tray-failed
  cat "$work/app.log"
  exit 1
}
# Waits up to $1 seconds, by the clock, for the command that follows.
within() {
  local until=$((SECONDS + $1))
  shift
  until "$@"; do
    kill -0 "$pid" 2>/dev/null || fail "the app ended"
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.1
  done
}
hold() { xdotool "${1}down" "$2"; sleep 0.15; xdotool "${1}up" "$2"; }
# (The icon docked in an XEmbed tray is a small window of that name too.)
main_window() {
  local WIDTH
  for w in $(xdotool search --onlyvisible --pid "$pid" --name '^Quillory$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" -gt 100 ] && { echo "$w"; return; }
  done
}
main_shown() { [ -n "$(main_window)" ]; }
main_gone() { [ -z "$(main_window)" ]; }
# The tray's menu: a window of the app the window manager leaves alone, as
# tall as a menu.
menu_window() {
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q "Override Redirect State: yes" || continue
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$HEIGHT" -gt 100 ] && { echo "$w"; return 0; }
  done
  return 1
}
menu_shown() { [ -n "$(menu_window)" ]; }
# GNOME Shell's top bar as a screen reader reads it (each object as
# "role|name|x y w h"): the item's button there is named after the app, on
# the right of the bar (the app's name on the left is the focused window's).
shell=""
shell_pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.gnome.Shell 2>/dev/null | sed -n 's/.*uint32 //p')
[ -n "$shell_pid" ] && [ "$how" = StatusNotifierItem ] && shell=yes
shell_objects() { "$build/tests/quillory-accessible-list" "$shell_pid" 2>/dev/null; }
top_bar_button() {
  local name x y w h half
  half=$(($(xdotool getdisplaygeometry | cut -d' ' -f1) / 2))
  while IFS='|' read -r _ name place _; do
    read -r x y w h <<<"$place"
    [ "${name,,}" = quillory ] && [ "$y" -eq 0 ] && [ "$x" -gt "$half" ] && { echo "$x $y $w $h"; return 0; }
  done < <(shell_objects | grep '^menu|')
  return 1
}
# The place of the shell's menu item named $1, while it shows.
shell_item() { shell_objects | grep -m1 "^label|$1|" | cut -d'|' -f3; }
shell_menu_shown() { [ -n "$(shell_item "Open Quillory")" ]; }
shell_menu_gone() { [ -z "$(shell_item "Open Quillory")" ]; }
# How far apart the darkest and the lightest pixel of the screen's area
# "x y w h" are, in percent: the black bar alone is 0.
contrast() {
  local x y w h shot
  read -r x y w h <<<"$1"
  shot="$work/bar.png"
  timeout 30 import -window root -crop "${w}x${h}+${x}+${y}" "$shot" 2>/dev/null || return 1
  convert "$shot" -colorspace Gray -format '%[fx:round(100*(maxima.r-minima.r))]' info: 2>/dev/null
}
top_bar_road() {
  within 30 top_bar_button >/dev/null || fail "no button of the app in the top bar: $(shell_objects | grep '^menu|')"
  local button spread bx by bw bh
  button=$(top_bar_button)
  icon_shows() {
    spread=$(contrast "$button")
    [ "${spread:-0}" -ge 40 ]
  }
  within 15 icon_shows || fail "the icon hardly shows on the top bar (contrast ${spread:-none} %, at $button)"
  picture_of_screen tray
  read -r bx by bw bh <<<"$button"
  xdotool mousemove $((bx + bw / 2)) $((by + bh / 2))
  for _ in 1 2 3; do
    hold mouse 1
    within 15 shell_menu_shown && break
  done
  shell_menu_shown || fail "no menu came up under the icon"
  picture_of_screen tray-menu
  local objects name x y w h
  objects=$(shell_objects)
  for name in "Settings…" "Send Feedback…" "Sign in…" "Quit Quillory"; do
    grep -q "^label|$name|" <<<"$objects" || fail "the menu has no \"$name\": $(grep '^label|' <<<"$objects")"
  done
  read -r x y w h <<<"$(shell_item "Open Quillory")"
  [ "$w" -gt 0 ] && [ "$h" -gt 0 ] || fail "\"Open Quillory\" has no place on the screen"
  xdotool mousemove $((x + w / 2)) $((y + h / 2))
  hold mouse 1
  within 30 main_shown || fail "\"Open Quillory\" did not bring the main window back"
  within 10 shell_menu_gone || fail "the menu stayed open"
}

# The launch opens the main window (nobody is signed in); a person closes it.
within 60 main_shown || fail "the main window never opened"
echo "the main window opened ${SECONDS} s after the launch"
main=$(main_window)
for _ in 1 2 3; do
  timeout 10 xdotool windowactivate --sync "$main" >/dev/null 2>&1
  hold key alt+F4
  within 10 main_gone && break
done
main_gone || fail "Alt+F4 left the main window on the screen: $(for w in $(xdotool search --onlyvisible --pid "$pid"); do xwininfo -id "$w" | head -n 9; done)"

"$build/tests/quillory-accessible-list" "$pid" 60 >"$work/menu.txt" 2>/dev/null &
listener=$!
within 20 grep -q listening "$work/menu.txt" || fail "nothing listens on the accessibility bus"
# A left click on the icon, as a person gives it: at the docked icon's pixels
# in an XEmbed tray; a StatusNotifierItem panel draws the icon itself and
# calls the item's Activate with the pointer's place.
if [ -n "$shell" ]; then
  top_bar_road
elif [ "$how" = "XEmbed tray" ]; then
  eval "$(xdotool getwindowgeometry --shell "$icon")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  # A person whose click brought nothing (a loaded machine, an icon just
  # docked) clicks again.
  for _ in 1 2 3; do
    hold mouse 1
    within 15 menu_shown && break
  done
else
  xdotool mousemove 800 12
  item=$(registered_item)
  gdbus call --session --timeout 5 --dest "$(item_service "$item")" --object-path "$(item_path "$item")" \
    --method org.kde.StatusNotifierItem.Activate 800 12 >/dev/null || fail "the item did not take Activate"
fi
if [ -z "$shell" ]; then
  within 30 menu_shown || fail "no menu came up"
  # Its items as a screen reader hears them once the pointer is on one: each
  # as "role|name|x y w h".
  picture_of_screen tray-menu
  menu=$(menu_window)
  eval "$(xdotool getwindowgeometry --shell "$menu")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + 12))
  within 30 grep -q "^menu item|Open Quillory|" "$work/menu.txt" || fail "the menu's items were never heard:
$(cat "$work/menu.txt")"
  for name in "Settings…" "Send Feedback…" "Sign in…" "Quit Quillory"; do
    grep -q "^menu item|$name|" "$work/menu.txt" || fail "the menu has no \"$name\": $(cat "$work/menu.txt")"
  done
  read -r x y w h <<<"$(grep "^menu item|Open Quillory|" "$work/menu.txt" | cut -d'|' -f3)"
  [ "$w" -gt 0 ] && [ "$h" -gt 0 ] || fail "\"Open Quillory\" has no place on the screen"
  xdotool mousemove $((x + w / 2)) $((y + h / 2))
  hold mouse 1
  within 30 main_shown || fail "\"Open Quillory\" did not bring the main window back"
  menu_shown && fail "the menu stayed open"
fi

# A panel's own menu (its right click) is the one the item offers over
# DBusMenu: the same items.
if [ "$how" = StatusNotifierItem ]; then
  item=$(registered_item)
  menu=$(gdbus call --session --timeout 5 --dest "$(item_service "$item")" --object-path "$(item_path "$item")" \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu | sed -n "s/.*objectpath '\([^']*\)'.*/\1/p")
  layout=$(gdbus call --session --timeout 5 --dest "$(item_service "$item")" --object-path "$menu" \
    --method com.canonical.dbusmenu.GetLayout -- 0 -1 '@as []')
  for label in "_Open Quillory" "_Quit Quillory"; do
    grep -q "'label': <'$label'>" <<<"$layout" || fail "the DBusMenu has no \"$label\": $layout"
  done
fi
kill "$listener" 2>/dev/null
# A desktop with a tray is told nothing about a missing one, at launch or
# when the window is closed.
grep -q "no system tray" "$work/app.log" && fail "the app says there is no tray on a desktop that has one"
echo "1 passed, 0 failed: the icon is in the tray ($how), its menu opens and \"Open Quillory\" opens the window"
