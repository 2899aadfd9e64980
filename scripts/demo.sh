#!/usr/bin/env bash
# Installs what Quillory needs, builds it, starts the local stand-in for the
# Quillory service (canned answers) and runs the app against it, signed in
# with a stand-in session, so the whole road can be tried without an account.
# Preferences and the answer cache live in a temporary folder; quitting the
# app ends the stand-in service too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLORY_BUILD_DIR:-$root/build}
port=${QUILLORY_DEMO_PORT:-8787}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target quillory quillory-fixture

demo=$(mktemp -d /tmp/quillory-demo.XXXXXX)
"$build/tests/quillory-fixture" --port "$port" >"$demo/fixture.log" 2>&1 &
fixture=$!
trap 'kill "$fixture" 2>/dev/null || true; rm -rf "$demo"' EXIT
sleep 0.5

export QUILLORY_SERVICE_URL="http://127.0.0.1:$port"
export QUILLORY_AUTH_URL="http://127.0.0.1:$port"
export XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data" XDG_CACHE_HOME="$demo/cache"
mkdir -p "$XDG_CONFIG_HOME/corvane"
printf '[General]\nCorvane.onboardingComplete=true\n' >"$XDG_CONFIG_HOME/corvane/quillory.ini"
chmod 600 "$XDG_CONFIG_HOME/corvane/quillory.ini"

"$build/src/app/quillory" &
app=$!
sleep 1.5
# Hand the running app a sign-in link, as a browser would. The app did not
# ask for it, so it first asks whether to sign in as the demo account. The stand-in
# service accepts tokens shaped like its own: a JWT naming the user, and a
# refresh token "rt." + the user's claims.
b64url() { base64 -w0 | tr '+/' '-_' | tr -d '='; }
user=6f1c2f9e-0000-4000-8000-00000000d3e0
email=demo@example.com
expires=$(( $(date +%s) + 86400 ))
access="$(printf '{"alg":"HS256","typ":"JWT"}' | b64url).$(printf '{"sub":"%s","email":"%s","exp":%s,"aud":"authenticated","role":"authenticated"}' "$user" "$email" "$expires" | b64url).$(printf 'demo' | b64url)"
refresh="rt.$(printf '{"sub":"%s","email":"%s"}' "$user" "$email" | b64url)"
"$build/src/app/quillory" "quillory://auth-callback#access_token=$access&refresh_token=$refresh&expires_at=$expires"
echo "Quillory runs against the stand-in service on port $port. Choose \"Sign In\" in its window, then select text anywhere and press Ctrl+Alt+Space."
wait "$app"
