#!/usr/bin/env bash
# Installs everything Quillory needs to build, run and test on Debian 12.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # Qt 6 and friends
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins qt6-multimedia-dev
  libqt6svg6 qcoro-qt6-dev qtkeychain-qt6-dev libgl-dev
  # storage, X11, accessibility
  libsqlite3-dev
  libxcb1-dev libxcb-xtest0-dev libxcb-keysyms1-dev libxcb-xfixes0-dev libxcb-shape0-dev libxcb-damage0-dev libxcb-res0-dev
  libatspi2.0-dev libglib2.0-dev libxkbcommon-dev
  # fonts
  fonts-dejavu-core fonts-inter
  # tests and benchmarks
  libgtest-dev libgmock-dev libcpp-httplib-dev libssl-dev libbenchmark-dev
  # libFuzzer's runtime for the fuzz targets (scripts/sanitize.sh)
  libclang-rt-14-dev
  xvfb xauth openbox trayer dbus dbus-x11 gnome-keyring libsecret-1-0 libsecret-tools
  at-spi2-core python3-gi gir1.2-gtk-3.0 gir1.2-atspi-2.0
  xdotool xclip x11-utils procps
  # pictures of a desktop's whole screen, and their pixels measured
  imagemagick
  # the Wayland desktops' own shortcut settings the hotkey tests write to:
  # KDE's global shortcut service and GNOME's keybinding schemas
  libkf5globalaccel-bin gnome-settings-daemon-common gsettings-desktop-schemas
  # other applications the end-to-end runs drive: GTK 3 and GTK 4 editors, two
  # browsers (password and read-only inputs), a terminal, a terminal that owns
  # PRIMARY from a second X connection, an editor whose copy key is not Ctrl+C,
  # and the layout switcher
  mousepad gnome-text-editor firefox-esr chromium xterm alacritty emacs-gtk x11-xkb-utils
  # other tray applications, measured next to ours by the end-to-end timing run
  copyq flameshot
  # the desktops the desktop tests start (scripts/desktop-session.sh):
  # compositors that draw shadows, and XFCE's window manager, panel and
  # clipboard manager
  xcompmgr picom xfwm4 xfce4-panel xfce4-clipman-plugin
  # KDE Plasma on X11: KWin, plasmashell (its system tray and klipper), the
  # desktop shell it lays out
  kwin-x11 plasma-workspace plasma-desktop-data
  # GNOME Shell on Xorg, and on Wayland with PipeWire (its remote desktop
  # keyboard); its AppIndicator extension, the tray people add to it
  gnome-shell pipewire-bin gnome-shell-extension-appindicator
  # Wayland sessions (scripts/wayland-session.sh): sway and KWin headless with
  # XWayland, native Wayland Qt and GTK 4 targets, screenshots; the client
  # library, keymaps and the protocol descriptions the copy road is generated
  # from (the wlroots data-control one ships inside the Rust protocol crate's
  # source, KDE's fake input with the Plasma protocols)
  sway xwayland kwin-wayland qt6-wayland gir1.2-gtk-4.0 grim
  libwayland-dev libxkbcommon-dev wayland-protocols plasma-wayland-protocols librust-wayland-protocols-dev
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=300 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}"
echo "install-deps: installed ${#missing[@]} packages"
