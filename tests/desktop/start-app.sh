# Sourced by the desktop checks: starts the app given as $1 with a private
# config, data and cache folder ($work, removed on exit, with the app's log in
# $work/app.log) and its info log on; $pid is the app. $2 names the folder.
app=${1:?path of quillory}
work=$(mktemp -d "/tmp/quillory-${2:-desktop}.XXXXXX")
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export QT_LOGGING_RULES='com.corvane.*.info=true'
"$app" >"$work/app.log" 2>&1 &
pid=$!
