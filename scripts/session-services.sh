# Sourced by the scripts that start a private session (test.sh,
# desktop-session.sh) once its D-Bus session bus runs: an unlocked keyring
# with a Secret Service collection, and the AT-SPI bus. Adds the keyring's
# process to the caller's pids; its log goes to $session/keyring.log.
printf 'quillory-test' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$session/keyring.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true && break
  sleep 0.05
done

# AT-SPI bus: starts on first use inside this session bus.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 || true
