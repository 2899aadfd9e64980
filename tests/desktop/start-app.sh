# Sourced by the desktop checks: starts the app given as $1 with a private
# config, data and cache folder ($work, removed on exit, with the app's log in
# $work/app.log) and its info log on; $pid is the app. $2 names the folder.
app=${1:?path of quillory}
work=$(mktemp -d "/tmp/quillory-${2:-desktop}.XXXXXX")
# The app is asked to end as a session ends it (SIGTERM) and given ten
# seconds: one that stays is a failure of the check, named, not a check that
# never ends.
end_app() {
  local status=$?
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAILED: the app did not end on SIGTERM within 10 s"
    tail -n 20 "$work/app.log"
    kill -9 "$pid" 2>/dev/null
    status=1
  fi
  wait "$pid" 2>/dev/null
  rm -rf "$work"
  exit $status
}
trap end_app EXIT
# A picture of the whole screen for the gallery, bounded in time: the picture
# is not what is checked.
picture_of_screen() {
  [ -n "${QUILLORY_GALLERY_DIR:-}" ] || return 0
  mkdir -p "$QUILLORY_GALLERY_DIR"
  timeout 30 import -window root "$QUILLORY_GALLERY_DIR/${QUILLORY_DESKTOP:-desktop}-$1.png" 2>/dev/null || true
}
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export QT_LOGGING_RULES='com.corvane.*.info=true'
"$app" >"$work/app.log" 2>&1 &
pid=$!
