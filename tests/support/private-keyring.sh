#!/bin/sh
# Runs a command on a private D-Bus session bus with a keyring in a given
# state, in folders of its own that are removed afterwards:
#   keyring  an unlocked Secret Service of its own, which the command may
#            lock (its next use then opens the desktop's unlock prompt on
#            $DISPLAY and waits for it)
#   absent   no Secret Service at all (the bus activates nothing)
# Usage: private-keyring.sh keyring|absent command [arguments...]
#
# Whatever the bus started for the command (a desktop portal, the keyring's
# prompt) ends with it: such a service left running would keep the caller's
# output open, and ctest waits for that to close.
set -eu
mode=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/quillory-keyring.XXXXXX")
mkdir -p "$dir/runtime" "$dir/share"
chmod 700 "$dir/runtime"
export HOME="$dir" XDG_DATA_HOME="$dir/share" XDG_RUNTIME_DIR="$dir/runtime"

bus=
keyring=
# Ends the given processes: TERM, up to 3 s to go, then KILL.
end() {
  [ $# -gt 0 ] || return 0
  kill "$@" 2>/dev/null || true
  for _ in $(seq 1 60); do
    alive=
    for pid in "$@"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ -n "$alive" ] || return 0
    sleep 0.05
  done
  kill -9 "$@" 2>/dev/null || true
}
# The processes under the given one, its children first.
descendants() {
  ps -A -o pid=,ppid= | awk -v root="$1" '
    { parent[$1] = $2; pids[NR] = $1 }
    END {
      found[root] = 1
      do {
        more = 0
        for (i in pids) { p = pids[i]; if (!(p in found) && (parent[p] in found)) { found[p] = 1; print p; more = 1 } }
      } while (more)
    }'
}
cleanup() {
  # The services the bus started run under it (each under a small process
  # of the bus that waits for it).
  if [ -n "$bus" ]; then end $(descendants "$bus"); fi
  end $keyring $bus
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

case "$mode" in
absent)
  cat >"$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$dir</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  config="--config-file=$dir/bus.conf"
  ;;
keyring)
  config=--session
  ;;
*)
  echo "private-keyring.sh: unknown mode $mode" >&2
  exit 2
  ;;
esac

# The bus and what it starts write nowhere near the caller's output.
dbus-daemon "$config" --nofork --nopidfile --print-address=3 3>"$dir/address" </dev/null >/dev/null 2>&1 &
bus=$!
for _ in $(seq 1 200); do
  [ -s "$dir/address" ] && break
  sleep 0.05
done
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$dir/address")
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] || { echo "private-keyring.sh: the bus did not start" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS

if [ "$mode" = keyring ]; then
  printf quillory-private | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  keyring=$!
  for _ in $(seq 1 200); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true && break
    sleep 0.05
  done
fi

status=0
"$@" || status=$?
exit "$status"
