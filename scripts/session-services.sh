# Sourced by the scripts that start a private session (test.sh,
# desktop-session.sh), after they have set $session (a folder of their own)
# and the array pids. Each start below adds its processes to pids, for the
# caller to end, and logs to $session/<name>.log.

# Starts Xvfb on a free display with the screen $1 (e.g. 1600x1000x24) and
# exports DISPLAY; fails when no display came up.
start_display() {
  exec 3<> "$session/display"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -ac >"$session/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do
    [ -s "$session/display" ] && break
    sleep 0.05
  done
  local display
  display=$(head -n1 "$session/display" | tr -d '[:space:]')
  [ -n "$display" ] || return 1
  export DISPLAY=":$display"
}

# A D-Bus session bus, an unlocked keyring with a Secret Service collection,
# and the AT-SPI bus, as a desktop session has them.
start_session_services() {
  eval "$(dbus-launch --sh-syntax)"
  pids+=("$DBUS_SESSION_BUS_PID")

  printf 'quillory-test' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$session/keyring.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true && break
    sleep 0.05
  done

  # AT-SPI bus: starts on first use inside this session bus.
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 || true
}
