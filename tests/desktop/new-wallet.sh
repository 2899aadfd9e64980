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

# CPU time (clock ticks) a process has used so far.
cpu_ticks() {
  awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null
}

# Whether a D-Bus method of $1 ($2 path, $3 interface.method) is answered
# within two seconds: answered on the program's own event loop, so a program
# stuck in a call or a loop does not answer.
answers() {
  dbus-send --session --print-reply --reply-timeout=2000 --dest="$1" "$2" "$3" >/dev/null 2>&1 && echo yes || echo no
}

# What stands between kwalletd and a visible dialog, for a dialog that never
# shows: each of kwalletd's windows (mapped or not, and whether KWin took it
# in: KWin sets WM_STATE on every window it manages), whether kwalletd and
# KWin answer on the bus, and how busy KWin has been since the last report.
report_no_dialog() {
  local w kwin ticks
  echo "new-wallet: $(date +%T.%3N) no dialog after $1 s; kwalletd answers: $(answers org.kde.kwalletd5 /modules/kwalletd5 org.kde.KWallet.isEnabled)"
  for w in $(xdotool search --class kwalletd5 2>/dev/null); do
    echo "  $w \"$(xdotool getwindowname "$w" 2>/dev/null)\" $(xwininfo -id "$w" 2>/dev/null | grep -o 'Map State: [A-Za-z]*');" \
      "$(xprop -id "$w" WM_STATE _NET_WM_STATE 2>/dev/null | grep -o '^WM_STATE.*\|^_NET_WM_STATE.*\|window state: [A-Za-z]*' | tr '\n' ' ')"
  done
  # This display's KWin (other desktops may run beside this one), found anew
  # each time: KWin starts itself again after a crash.
  kwin=
  for w in $(pgrep -x kwin_x11); do
    tr '\0' '\n' <"/proc/$w/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && kwin=$w
  done
  if [ -n "$kwin" ]; then
    [ "$kwin" = "${kwin_pid:-}" ] || kwin_ticks=
    kwin_pid=$kwin ticks=$(cpu_ticks "$kwin")
    echo "  kwin_x11 $kwin: state $(awk '{ print $3 }' "/proc/$kwin/stat" 2>/dev/null)," \
      "CPU $(awk -v t="$ticks" -v b="${kwin_ticks:-0}" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", (t - b) / hz }') s" \
      "since $([ -n "${kwin_ticks:-}" ] && echo "the last report" || echo "it started"), waiting in $(cat "/proc/$kwin/wchan" 2>/dev/null)," \
      "answers: $(answers org.kde.KWin /KWin org.kde.KWin.currentDesktop)"
    kwin_ticks=$ticks
  else
    echo "  no kwin_x11 runs on $DISPLAY"
  fi
}

while :; do
  # The dialog is kwalletd's own window.
  waited=0
  until window=$(xdotool search --onlyvisible --class kwalletd5 2>/dev/null | head -1) && [ -n "$window" ]; do
    # The session ended: nobody left to answer. Asked of the root window
    # alone: a question about the window under the pointer fails whenever
    # that window goes away while it is asked (BadWindow), as windows do all
    # along in a live session.
    xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "new-wallet: the display is gone, leaving"; exit 0; }
    sleep 0.5
    waited=$((waited + 1))
    [ $((waited % 20)) = 0 ] && report_no_dialog $((waited / 2))
  done
  echo "new-wallet: $(date +%T.%3N) the wallet's dialog is up ($window)"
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
  echo "new-wallet: $(date +%T.%3N) answered"
done
