#!/usr/bin/env bash
# A person at a fresh KDE Plasma desktop (run beside the test by
# scripts/desktop-session.sh kde). The first application that opens the wallet
# brings up KWallet's "create a new wallet" dialog, and a new user answers it:
# the classic blowfish file (no GPG key exists yet), a password typed twice,
# Finish. From then on the wallet is open for every application of the
# session, as it is after a real first login. Keys are held as a person holds
# them; QUILLORY_WALLET_ANSWER_AFTER makes them read the dialog that many
# seconds first.
set -uo pipefail
password=${QUILLORY_WALLET_PASSWORD:-first plasma login}

hold() {
  local key
  for key in "$@"; do
    xdotool keydown "$key"
    sleep 0.15
    xdotool keyup "$key"
    sleep 0.1
  done
}

# What kwalletd has on the X server, for a dialog that never shows.
windows_of_kwalletd() {
  local w
  for w in $(xdotool search --class kwalletd5 2>/dev/null); do
    echo "  $w \"$(xdotool getwindowname "$w" 2>/dev/null)\" $(xwininfo -id "$w" 2>/dev/null | grep -o 'Map State: [A-Za-z]*')"
  done
}

while :; do
  # The dialog is kwalletd's own window.
  waited=0
  until window=$(xdotool search --onlyvisible --class kwalletd5 2>/dev/null | head -1) && [ -n "$window" ]; do
    # The session ended: nobody left to answer.
    xdotool getmouselocation >/dev/null 2>&1 || exit 0
    sleep 0.5
    waited=$((waited + 1))
    if [ $((waited % 20)) = 0 ]; then
      echo "new-wallet: no dialog after $((waited / 2)) s; kwalletd's windows:"
      windows_of_kwalletd
    fi
  done
  echo "new-wallet: the wallet's dialog is up ($window)"
  sleep "${QUILLORY_WALLET_ANSWER_AFTER:-0}"
  # Keys go to the dialog only once it is the active window: a busy KWin
  # takes a while to hand it the keyboard.
  for _ in $(seq 1 50); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] && break
    xdotool windowactivate "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null
    sleep 0.2
  done
  echo "new-wallet: the active window is $(xdotool getactivewindow 2>/dev/null)"
  sleep 0.5
  # "Classic, blowfish encrypted file" sits above the GPG choice it opens on.
  hold Up space Return
  sleep 1
  xdotool type --delay 120 "$password"
  hold Tab
  xdotool type --delay 120 "$password"
  hold Return
  # Answered once it is gone; asked again if it is still there.
  for _ in $(seq 1 50); do
    xdotool search --onlyvisible --class kwalletd5 >/dev/null 2>&1 || break
    sleep 0.2
  done
  echo "new-wallet: answered"
done
