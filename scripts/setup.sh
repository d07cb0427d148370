#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libgl-dev
  libfluidsynth-dev libasound2-dev libxcb-xkb-dev libxkbcommon-dev libxkbcommon-x11-dev libwayland-dev
  timgm6mb-soundfont
  fonts-liberation
  xvfb xauth xdotool x11-utils x11-apps x11-xserver-utils imagemagick
  pulseaudio pulseaudio-utils libpulse-dev sox
  pipewire pipewire-pulse wireplumber dbus libpipewire-0.3-dev libdbus-1-dev rtkit polkitd
  libsm-dev xdg-utils xclip at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  qt6-wayland openbox wmctrl sway wtype grim libwayland-dev python3
  debhelper dpkg-dev lintian desktop-file-utils appstream
  qemu-system-x86 busybox-static file alsa-utils fluidsynth
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  [ "$(id -u)" -eq 0 ] && SUDO= || SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
