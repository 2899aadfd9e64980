# Sourced by the scripts that start a private session (test.sh,
# desktop-session.sh, wayland-session.sh), after they have set $session (a
# folder of their own) and the array pids. Each start below adds its
# processes to pids, for the caller to end (end_started), and logs to
# $session/<name>.log.

# Points HOME and the XDG folders into $session, so that nothing of the
# user's (or of an earlier run) is read and nothing is left behind.
use_session_home() {
  export HOME="$session/home"
  export XDG_RUNTIME_DIR="$session/runtime"
  export XDG_CONFIG_HOME="$session/home/.config"
  export XDG_DATA_HOME="$session/home/.local/share"
  export XDG_CACHE_HOME="$session/home/.cache"
}

# Starts a program of the session in the background with its own log.
start() {
  local name=$1
  shift
  "$@" >"$session/$name.log" 2>&1 &
  pids+=($!)
}

# Fails the start with what the program's log said (the caller's skip says
# how a failed start ends).
not_up() {
  local why
  why=$(tail -n 3 "$session/$1.log" 2>/dev/null | tr '\n' ' ')
  skip "$1 did not come up${why:+: $why}"
}

# Ends what was started, last first: asked to end, given two seconds, then
# killed.
end_started() {
  local i p alive
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for _ in $(seq 1 20); do
    alive=0
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ $alive = 0 ] && break
    sleep 0.1
  done
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill -9 "${pids[i]}" 2>/dev/null || true; done
}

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
