#!/bin/sh
# Runs a command on a private D-Bus session bus with a keyring in a given
# state, in folders of its own that are removed afterwards:
#   keyring  an unlocked Secret Service of its own, which the command may
#            lock (its next use then opens the desktop's unlock prompt on
#            $DISPLAY and waits for it)
#   absent   no Secret Service at all (the bus activates nothing)
# Usage: private-keyring.sh keyring|absent command [arguments...]
set -eu
mode=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/quillory-keyring.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/runtime" "$dir/share"
chmod 700 "$dir/runtime"
export HOME="$dir" XDG_DATA_HOME="$dir/share" XDG_RUNTIME_DIR="$dir/runtime"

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
  dbus-run-session --config-file="$dir/bus.conf" -- "$@"
  ;;
keyring)
  dbus-run-session -- sh -c '
    printf quillory-private | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
    for _ in $(seq 1 200); do
      dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true && break
      sleep 0.05
    done
    "$@"
  ' sh "$@"
  ;;
*)
  echo "private-keyring.sh: unknown mode $mode" >&2
  exit 2
  ;;
esac
