#!/usr/bin/env bash
# Runs one command inside a fresh headless Wayland session of its own, then
# tears it all down:
#
#   scripts/wayland-session.sh <compositor> <command> [args...]
#
# Compositors: sway (wlroots' headless backend, pixman renderer), kwin
# (kwin_wayland --virtual) and gnome (gnome-shell --headless with a virtual
# monitor, a private system bus of its own, PipeWire, without which Mutter
# offers no remote desktop session, and GNOME's media-keys service, which runs
# custom keybindings). All run XWayland. The session has what a desktop
# session has: a private D-Bus session bus, an unlocked keyring and the AT-SPI
# bus (scripts/session-services.sh), in folders of its own that are removed
# afterwards.
#
# Compositors refuse to run as root, so when started as root (as CI is) the
# whole session, the command included, runs as the unprivileged user
# "quillory-wayland", which this script creates when it is missing. The
# command must then be readable and runnable by that user.
#
# The command finds WAYLAND_DISPLAY, DISPLAY (XWayland), XDG_CURRENT_DESKTOP
# and the D-Bus session bus in its environment; under sway also SWAYSOCK.
# QUILLORY_WAYLAND_SESSION names the compositor; $QUILLORY_WAYLAND_SESSION_DIR
# is a folder the command may write to.
#
# KWin gives its fake input (synthetic keys) only to a program named by an
# installed desktop file that asks for it: QUILLORY_WAYLAND_FAKE_INPUT lists
# the programs (full paths) that get such a file in the session's data folder.
#
# QUILLORY_WAYLAND_SWAY_CONFIG holds lines added to sway's configuration, as a
# user adds a key binding there (sway only).
#
# A compositor that cannot start here (not installed, or it does not come up)
# is a skip: exit 77 with the reason, never the command's pass.
# QUILLORY_DESKTOP_SCREEN sets the output size (default 1600x1000),
# QUILLORY_DESKTOP_KEEP a folder that keeps the logs.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
compositor=${1:?compositor name (sway, kwin or gnome)}
shift
user=quillory-wayland

skip() {
  echo "SKIPPED wayland session $compositor: $*" >&2
  exit 77
}

needs() {
  for program in "$@"; do
    command -v "$program" >/dev/null 2>&1 || skip "$program is not installed (scripts/install-deps.sh installs it)"
  done
}

case "$compositor" in
  sway) needs sway swaymsg Xwayland ;;
  kwin) needs kwin_wayland Xwayland ;;
  gnome) needs gnome-shell Xwayland dbus-daemon pipewire ;;
  *) echo "wayland-session: unknown compositor $compositor" >&2; exit 2 ;;
esac
needs dbus-launch gnome-keyring-daemon

# As root: the same script again as the unprivileged user.
if [ "$(id -u)" -eq 0 ]; then
  if ! id "$user" >/dev/null 2>&1; then
    useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
      skip "could not create the user $user"
  fi
  session=$(mktemp -d /tmp/quillory-wayland.XXXXXX)
  chmod 755 "$session"
  chown "$user:" "$session"
  keep=${QUILLORY_DESKTOP_KEEP:-}
  [ -z "$keep" ] || { mkdir -p "$keep" && chown "$user:" "$keep"; }
  runuser -u "$user" -- env QUILLORY_WAYLAND_SESSION_DIR="$session" bash "$0" "$compositor" "$@"
  status=$?
  rm -rf "$session"
  exit $status
fi

if [ -z "${QUILLORY_WAYLAND_SESSION_DIR:-}" ]; then
  QUILLORY_WAYLAND_SESSION_DIR=$(mktemp -d /tmp/quillory-wayland.XXXXXX)
  owned_session=1
fi
session=$QUILLORY_WAYLAND_SESSION_DIR
export QUILLORY_WAYLAND_SESSION_DIR QUILLORY_WAYLAND_SESSION="$compositor"
mkdir -p "$session/home/.config" "$session/home/.local/share" "$session/runtime" "$session/tmp"
chmod 700 "$session/runtime"
pids=()

source "$root/scripts/session-services.sh"

cleanup() {
  end_started
  if [ -n "${QUILLORY_DESKTOP_KEEP:-}" ]; then
    cp "$session"/*.log "$session"/*.png "$QUILLORY_DESKTOP_KEEP"/ 2>/dev/null || true
  fi
  [ -z "${owned_session:-}" ] || rm -rf "$session"
}
trap cleanup EXIT

use_session_home
export TMPDIR="$session/tmp"
export XDG_SESSION_TYPE=wayland
unset WAYLAND_DISPLAY DISPLAY SWAYSOCK SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM GDK_BACKEND

# The session bus with an unlocked keyring that holds a login collection
# (where the app keeps its signed-in session), and the AT-SPI bus.
start_session_services

screen=${QUILLORY_DESKTOP_SCREEN:-1600x1000}
screen=${screen%x*x*}
width=${screen%x*}
height=${screen#*x}

# Each compositor runs this once it and XWayland are up: it hands over the
# displays it gives its own children.
ready="$session/ready.env"
hook="$session/ready-hook.sh"
cat >"$hook" <<EOF
#!/bin/sh
{ echo "WAYLAND_DISPLAY=\$WAYLAND_DISPLAY"; echo "DISPLAY=\$DISPLAY"; echo "SWAYSOCK=\${SWAYSOCK:-}"; echo "hook=\$\$"; } >"$ready.part"
mv "$ready.part" "$ready"
exec sleep 2147483647
EOF
chmod 755 "$hook"

case "$compositor" in
  sway)
    export XDG_CURRENT_DESKTOP=sway XDG_SESSION_DESKTOP=sway
    # No input devices of its own: a client's virtual keyboard is the seat's
    # keyboard.
    export WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1
    cat >"$session/sway.conf" <<EOF
xwayland force
output HEADLESS-1 resolution ${width}x${height} position 0 0
default_border none
exec $hook
${QUILLORY_WAYLAND_SWAY_CONFIG:-}
EOF
    start sway sway --config "$session/sway.conf"
    ;;
  kwin)
    export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
    # kwin_wayland carries file capabilities, which an unprivileged user
    # cannot exec: a copy without them runs.
    cp /usr/bin/kwin_wayland "$session/kwin_wayland" || skip "could not copy kwin_wayland"
    mkdir -p "$XDG_DATA_HOME/applications"
    for program in ${QUILLORY_WAYLAND_FAKE_INPUT:-}; do
      name=$(basename "$program")
      printf '%s\n' '[Desktop Entry]' Type=Application "Name=$name" "Exec=$program" NoDisplay=true \
        X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input >"$XDG_DATA_HOME/applications/quillory-test-$name.desktop"
    done
    if command -v kbuildsycoca5 >/dev/null 2>&1; then kbuildsycoca5 --noincremental >"$session/kbuildsycoca.log" 2>&1; fi
    start kwin "$session/kwin_wayland" --virtual --xwayland --no-lockscreen \
      --width "$width" --height "$height" --socket quillory-wayland "$hook"
    ;;
  gnome)
    export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome
    # GNOME Shell asks the system bus for the session's seat and accounts:
    # one of its own, which anyone on it may use.
    cat >"$session/system-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$session/system_bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_type="*"/>
  </policy>
</busconfig>
EOF
    start system-bus dbus-daemon --nofork --config-file="$session/system-bus.conf"
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$session/system_bus"
    # Mutter offers its remote desktop (a keyboard for other programs) only
    # when it reaches PipeWire as it starts.
    start pipewire pipewire
    for _ in $(seq 1 200); do
      [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break
      kill -0 "${pids[-1]}" 2>/dev/null || break
      sleep 0.05
    done
    [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] || not_up pipewire
    start gnome-shell gnome-shell --headless --wayland --virtual-monitor "${width}x${height}" \
      --wayland-display quillory-wayland
    # No hook to run: the displays are read from the socket and the log.
    for _ in $(seq 1 600); do
      x11=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$session/gnome-shell.log" | head -n 1)
      [ -n "$x11" ] && [ -S "$XDG_RUNTIME_DIR/quillory-wayland" ] && break
      kill -0 "${pids[-1]}" 2>/dev/null || break
      sleep 0.05
    done
    [ -n "${x11:-}" ] || not_up gnome-shell
    # XWayland lets in only the clients that show mutter's cookie.
    XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
    [ -n "$XAUTHORITY" ] || not_up gnome-shell
    export XAUTHORITY
    # GNOME Shell starts on its overview, where no window has the keyboard: it
    # is closed once it is up, as a person leaves it before working.
    shell_overview() {
      gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.freedesktop.DBus.Properties."$@" 2>/dev/null
    }
    for _ in $(seq 1 200); do
      shell_overview Get org.gnome.Shell OverviewActive | grep -q true && break
      sleep 0.05
    done
    shell_overview Set org.gnome.Shell OverviewActive '<false>' >/dev/null
    printf 'WAYLAND_DISPLAY=quillory-wayland\nDISPLAY=%s\nSWAYSOCK=\n' "$x11" >"$ready"
    # Custom keybindings are run by GNOME's media-keys service.
    if [ -x /usr/libexec/gsd-media-keys ]; then
      WAYLAND_DISPLAY=quillory-wayland DISPLAY=$x11 start gsd-media-keys /usr/libexec/gsd-media-keys
    fi
    hook=
    ;;
esac

for _ in $(seq 1 600); do
  [ -s "$ready" ] && break
  kill -0 "${pids[-1]}" 2>/dev/null || break
  sleep 0.05
done
[ -s "$ready" ] || not_up "$compositor"
set -a
# shellcheck disable=SC1090
source "$ready"
set +a
# The hook outlives a compositor that is ended: it is ended with the rest.
[ -z "$hook" ] || pids+=("$hook")
unset hook
[ -n "$SWAYSOCK" ] || unset SWAYSOCK
[ -n "${DISPLAY:-}" ] || not_up "$compositor"

set +e
"$@"
status=$?
set -e
exit $status
