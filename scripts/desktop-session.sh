#!/usr/bin/env bash
# Runs one command inside a fresh desktop of its own: a new Xvfb display, a
# private D-Bus session bus, and the window manager, compositor, tray and
# clipboard manager of the desktop named first, then tears it all down.
#
#   scripts/desktop-session.sh <desktop> <command> [args...]
#
# Desktops: openbox (no compositor, trayer as tray), xcompmgr and picom
# (openbox with that compositor drawing shadows), xfce (xfwm4 with its
# compositor, xfce4-panel with its notification area, xfce4-clipman), kde
# (KDE Plasma on X11: kwin_x11 with its compositor, plasmashell with its
# system tray and the clipboard manager it carries, klipper), gnome
# (GNOME Shell on Xorg: mutter composites, no tray, as GNOME ships),
# gnome-appindicator (the same with its AppIndicator extension turned on for
# the session's user: a StatusNotifierItem tray in the top bar).
# A desktop that cannot start here (not installed, or it does not come up)
# is a skip: exit 77 with the reason, never the command's pass.
# QUILLORY_DESKTOP_SCREEN sets the screen (default 1600x1000x24),
# QUILLORY_DESKTOP_KEEP a folder that keeps the logs (each session's in a folder
# of its own, beside the command it ran).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLORY_BUILD_DIR:-$root/build}
desktop=${1:?desktop name}
command_line="${*:2}"
shift
ready="$build/tests/quillory-desktop-ready"
appindicator=/usr/share/gnome-shell/extensions/ubuntu-appindicators@ubuntu.com

skip() {
  echo "SKIPPED desktop $desktop: $*" >&2
  exit 77
}

needs() {
  for program in "$@"; do
    command -v "$program" >/dev/null 2>&1 || skip "$program is not installed (scripts/install-deps.sh installs it)"
  done
}

case "$desktop" in
  openbox) needs openbox trayer ;;
  xcompmgr) needs openbox trayer xcompmgr ;;
  picom) needs openbox trayer picom ;;
  xfce) needs xfwm4 xfce4-panel xfce4-clipman ;;
  kde) needs kwin_x11 plasmashell kded5 ;;
  gnome) needs gnome-shell ;;
  gnome-appindicator)
    needs gnome-shell
    [ -d "$appindicator" ] || skip "GNOME's AppIndicator extension is not installed (scripts/install-deps.sh installs it)"
    ;;
  *) echo "desktop-session: unknown desktop $desktop" >&2; exit 2 ;;
esac
[ -x "$ready" ] || { echo "desktop-session: $ready is not built" >&2; exit 2; }

session=$(mktemp -d /tmp/quillory-desktop.XXXXXX)
mkdir -p "$session/home/.config" "$session/runtime"
chmod 700 "$session/runtime"
pids=()
source "$root/scripts/session-services.sh"

cleanup() {
  end_started
  if [ -n "${QUILLORY_DESKTOP_KEEP:-}" ]; then
    keep="$QUILLORY_DESKTOP_KEEP/${session##*/}"
    mkdir -p "$keep" && cp "$session"/*.log "$keep"/ 2>/dev/null || true
    echo "$desktop $command_line" >"$keep/command"
  fi
  rm -rf "$session"
}
trap cleanup EXIT

use_session_home
unset WAYLAND_DISPLAY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

start_display "${QUILLORY_DESKTOP_SCREEN:-1600x1000x24}" || not_up xvfb
start_session_services

# Waits up to $2 seconds for the name $1 on the session bus.
wait_for_name() {
  for _ in $(seq 1 $(($2 * 10))); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q true && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to $1 seconds for a StatusNotifierItem host (a tray that shows
# the items) to have told the watcher it runs.
sni_host_up() {
  for _ in $(seq 1 $(($1 * 10))); do
    dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
      org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
      string:IsStatusNotifierHostRegistered 2>/dev/null | grep -q true && return 0
    sleep 0.1
  done
  return 1
}

case "$desktop" in
  openbox | xcompmgr | picom)
    export XDG_CURRENT_DESKTOP=openbox
    start openbox openbox --sm-disable
    "$ready" wm 20 2>/dev/null || not_up openbox
    start trayer trayer --edge bottom --align right --widthtype request --height 24
    "$ready" tray 20 2>/dev/null || not_up trayer
    case "$desktop" in
      # Client-side shadows, as a person would start it for shadows.
      xcompmgr) start xcompmgr xcompmgr -c ;;
      # picom with the configuration it ships as its example (shadows on),
      # the one people start from.
      picom)
        # (without vsync, which a virtual screen cannot give, and without
        # fading or dimming windows that lose the focus, so that the
        # screen settles and is compared as it is).
        conf="$session/picom.conf"
        sed -e 's/^vsync *= *true/vsync = false/' -e 's/^fading *= *true/fading = false/' \
          -e 's/^inactive-opacity *=.*/inactive-opacity = 1;/' -e 's/^frame-opacity *=.*/frame-opacity = 1;/' \
          /usr/share/doc/picom/examples/picom.sample.conf >"$conf" 2>/dev/null || : >"$conf"
        start picom picom --shadow --config "$conf"
        ;;
    esac
    if [ "$desktop" != openbox ]; then "$ready" compositor 20 2>/dev/null || not_up "$desktop"; fi
    ;;
  xfce)
    export XDG_CURRENT_DESKTOP=XFCE XDG_SESSION_DESKTOP=xfce
    # The panel's stock layout (it asks a first-run question without one),
    # with its notification area; xfwm4 with its compositor on.
    conf="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
    mkdir -p "$conf"
    # Only the top panel: the stock bottom dock hides and shows as windows
    # come near it, which no picture of the screen could be compared over.
    [ -f /etc/xdg/xfce4/panel/default.xml ] &&
      awk '/name="panels"/ { inpanels = 1 } inpanels && /value="2"/ { inpanels = 0; next } { print }' \
        /etc/xdg/xfce4/panel/default.xml >"$conf/xfce4-panel.xml"
    start xfwm4 xfwm4 --compositor=on --replace
    "$ready" wm compositor 30 2>/dev/null || not_up xfwm4
    start xfce4-panel xfce4-panel
    "$ready" tray 30 2>/dev/null || not_up xfce4-panel
    start xfce4-clipman xfce4-clipman
    ;;
  kde)
    export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE XDG_SESSION_TYPE=x11 KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
    [ -d /usr/share/plasma/shells/org.kde.plasma.desktop ] ||
      skip "plasmashell has no desktop shell (plasma-desktop-data is not installed)"
    # kded carries the StatusNotifierItem watcher the tray shows its icons
    # from, as Plasma's own start-up runs it. Its first start in a fresh home
    # runs every settings update script; those in Python get the system's
    # interpreter, not one a PATH of this user's puts first.
    start kded env PATH="/usr/bin:/bin:$PATH" kded5
    start kwin kwin_x11 --replace
    "$ready" wm compositor 60 2>/dev/null || not_up kwin
    # plasmashell's first run lays out its stock panel (launcher, task
    # manager, system tray, clock); its clipboard applet is klipper.
    start plasmashell plasmashell --no-respawn
    wait_for_name org.kde.klipper 90 || not_up plasmashell
    wait_for_name org.kde.kded5 90 || not_up kded
    dbus-send --session --print-reply --dest=org.kde.kded5 /kded org.kde.kded5.loadModule \
      string:statusnotifierwatcher >/dev/null 2>&1 || not_up kded
    # Up once its tray has told the watcher it shows icons.
    sni_host_up 60 || not_up plasmashell
    # The wallet's service, started here rather than by the bus so that what
    # it says lands in its own log (the bus drops a started service's output),
    # each line with its time, to be set beside the person's.
    start kwalletd env QT_MESSAGE_PATTERN='%{time hh:mm:ss.zzz} %{message}' kwalletd5
    wait_for_name org.kde.kwalletd5 30 || not_up kwalletd
    # A new user's first wallet: the first application to open it brings up
    # KWallet's set-up dialog, answered as a person answers it.
    start new-wallet bash "$root/tests/desktop/new-wallet.sh"
    ;;
  gnome | gnome-appindicator)
    export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome XDG_SESSION_TYPE=x11
    # The shell asks the system bus for logind where systemd's seats are
    # listed: a bus of its own, so it never reaches the machine's.
    start system-bus dbus-daemon --session --nofork --address="unix:path=$XDG_RUNTIME_DIR/system-bus"
    for _ in $(seq 1 100); do [ -S "$XDG_RUNTIME_DIR/system-bus" ] && break; sleep 0.05; done
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/system-bus"
    # No notification banners: the shell greets a root session with one,
    # over whatever a test puts on the screen.
    timeout 10 gsettings set org.gnome.desktop.notifications show-banners false 2>/dev/null
    # The extension turned on as its user turns it on: in the shell's list.
    [ "$desktop" = gnome-appindicator ] &&
      timeout 10 gsettings set org.gnome.shell enabled-extensions "['${appindicator##*/}']" 2>/dev/null
    start gnome-shell gnome-shell --x11 --replace
    "$ready" wm compositor 60 2>/dev/null || not_up gnome-shell
    # The shell opens its overview once it has started, over every window:
    # left as a person leaves it, once it came.
    # (Each call is bounded, and so is the wait, by the clock: a loaded shell
    # is slow to answer.)
    overview() {
      gdbus call --session --timeout 5 --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Properties.$1 org.gnome.Shell OverviewActive ${2:+"$2"} 2>/dev/null
    }
    until=$((SECONDS + 30))
    until overview Get | grep -q true || [ "$SECONDS" -ge "$until" ]; do sleep 0.1; done
    overview Set "<false>" >/dev/null
    until=$((SECONDS + 10))
    until overview Get | grep -q false || [ "$SECONDS" -ge "$until" ]; do sleep 0.1; done
    overview Get | grep -q false || not_up gnome-shell
    # Up once the extension's tray has told its watcher it shows icons.
    if [ "$desktop" = gnome-appindicator ]; then
      wait_for_name org.kde.StatusNotifierWatcher 30 || skip "the AppIndicator extension did not start its watcher"
      sni_host_up 30 || skip "the AppIndicator extension shows no tray"
    fi
    ;;
esac

echo "desktop-session: $desktop up after $SECONDS s" >&2
# What the desktop's own programs said is printed when the command fails. A
# command still running close to the test's time limit
# (QUILLORY_DESKTOP_SECONDS) is ended here so that it gets printed: ctest's
# time limit ends us all without a word.
limit=$((${QUILLORY_DESKTOP_SECONDS:-0} - SECONDS - 15))
set +e
if [ "${QUILLORY_DESKTOP_SECONDS:-0}" -gt 0 ]; then
  timeout -k 5 "$((limit > 10 ? limit : 10))" "$@"
else
  "$@"
fi
status=$?
set -e
if [ $status != 0 ] && [ $status != 77 ]; then
  if [ "${QUILLORY_DESKTOP_SECONDS:-0}" -gt 0 ] && { [ $status = 124 ] || [ $status = 137 ]; }; then
    echo "desktop-session: the command was still running near the test's time limit; the desktop's logs end:" >&2
  else
    echo "desktop-session: the command failed ($status); the desktop's logs end:" >&2
  fi
  for log in "$session"/*.log; do
    echo "--- ${log##*/}" >&2
    tail -n 15 "$log" >&2
  done
fi
exit $status
