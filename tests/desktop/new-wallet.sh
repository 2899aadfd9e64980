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

while :; do
  # The dialog is kwalletd's own window.
  window=$(xdotool search --sync --onlyvisible --class kwalletd5 2>/dev/null | head -1)
  [ -n "$window" ] || exit 0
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
