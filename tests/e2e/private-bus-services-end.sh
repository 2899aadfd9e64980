#!/bin/sh
# A service the private bus of private-keyring.sh starts for the command (as
# a desktop portal is started for the app) ends with that bus, so nothing is
# left holding the caller's output open.
# Usage: private-bus-services-end.sh path/to/private-keyring.sh
set -eu
script=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/quillory-bus-check.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/data/dbus-1/services"
# A service that never leaves on its own: it does not even use the bus.
cat >"$dir/data/dbus-1/services/org.quillory.Lingering.service" <<SERVICE
[D-BUS Service]
Name=org.quillory.Lingering
Exec=/bin/sh -c 'echo \$\$ >$dir/pid; exec sleep 600'
SERVICE
export XDG_DATA_DIRS="$dir/data:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"

sh "$script" keyring sh -c '
  dbus-send --session --type=method_call --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.StartServiceByName string:org.quillory.Lingering uint32:0
  for _ in $(seq 1 600); do [ -s "$1" ] && exit 0; sleep 0.05; done
  echo "the bus did not start the service" >&2
  exit 1
' sh "$dir/pid" >"$dir/out" 2>&1 || { cat "$dir/out"; exit 1; }

pid=$(cat "$dir/pid")
if kill -0 "$pid" 2>/dev/null; then
  echo "the service the bus started (process $pid) outlived the bus" >&2
  kill "$pid"
  exit 1
fi
echo "the bus's service ended with it"
