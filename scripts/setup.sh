#!/usr/bin/env bash
# Installs the Debian packages one purpose needs, and nothing more:
#   scripts/setup.sh run       building and running the program (no audio
#                              server: it plays on the desktop's own; a
#                              service a package brings is disabled again)
#   scripts/setup.sh package   that, and Debian's packaging tools
#   scripts/setup.sh test      that, and the test lab the tests and the
#                              benchmarks start for themselves (X and Wayland
#                              servers, both audio servers, qemu, ...)
#   scripts/setup.sh --list PROFILE   prints the profile's packages
# The test lab comes with services that Debian enables for every login
# (PulseAudio, PipeWire, WirePlumber, FluidSynth's daemon); the tests start
# their own and need none of them, so any service this installation enabled
# is disabled again, and no daemon is started while it installs. It never
# removes a package: where apt would, it stops and names them.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

run_packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libgl-dev
  libfluidsynth-dev libasound2-dev libpulse-dev libpipewire-0.3-dev libdbus-1-dev
  libxcb-xkb-dev libxkbcommon-dev libxkbcommon-x11-dev libwayland-dev
  qt6-wayland timgm6mb-soundfont fonts-liberation xdg-utils
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
)
package_packages=(
  debhelper dpkg-dev lintian desktop-file-utils appstream
)
test_packages=(
  xvfb xauth xdotool x11-utils x11-apps x11-xserver-utils imagemagick
  pulseaudio pulseaudio-utils sox
  pipewire pipewire-pulse wireplumber dbus rtkit polkitd
  libsm-dev xclip at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  openbox wmctrl sway wtype grim python3
  mutter kwin-wayland gstreamer1.0-tools gstreamer1.0-pipewire gstreamer1.0-plugins-base
  python3-gi gir1.2-glib-2.0 libglib2.0-bin udev python3-evdev iproute2
  qemu-system-x86 busybox-static file alsa-utils fluidsynth debootstrap
  fonts-noto-cjk locales-all
)

list=0
[ "${1:-}" = --list ] && { list=1; shift; }
profile=${1:-run}
case "$profile" in
run) packages=("${run_packages[@]}") ;;
package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
*) echo "setup.sh: no profile '$profile' (run, package or test)" >&2; exit 2 ;;
esac
if [ "$list" = 1 ]; then printf '%s\n' "${packages[@]}"; exit 0; fi

[ "$(id -u)" -eq 0 ] && SUDO= || SUDO=sudo
# One set-up at a time: a second waits its turn. The lock is held by this
# shell for its run (its children, apt among them, are not given it), and
# the policy below lets daemons start again the moment it is let go, so
# that one left by a set-up that was killed blocks nothing.
lock_file=/run/tonmira-setup.lock
[ -e "$lock_file" ] || $SUDO sh -c "umask 022 && : >>'$lock_file'"
exec 9<"$lock_file"
if ! flock -n 9; then
  echo "setup.sh: another set-up runs; this one waits its turn"
  flock 9
fi
# No daemon starts while the packages install (invoke-rc.d and
# deb-systemd-invoke ask this), unless the machine already has a policy. Ours
# is marked as ours; one left by a set-up that was killed goes now.
policy_file=/usr/sbin/policy-rc.d
policy_mark="# tonmira scripts/setup.sh: for the time of its installation only"
if [ -f "$policy_file" ] && grep -qxF "$policy_mark" "$policy_file"; then
  echo "setup.sh: removing $policy_file, left by a set-up that did not end"
  $SUDO rm -f "$policy_file"
fi

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

before=$(mktemp) && after=$(mktemp) && packages_before=$(mktemp) ||
  { echo "setup: no temporary file (is /tmp full or read-only?)" >&2; exit 1; }
enabled_units >"$before"
installed_packages >"$packages_before"
policy=
if [ ! -e "$policy_file" ]; then
  policy=$policy_file
  # Refuses while set-up holds its lock; once it is let go (the set-up
  # ended, however) it lets everything start and removes itself.
  printf '%s\n' '#!/bin/sh' "$policy_mark" \
    "[ -r '$lock_file' ] || { rm -f \"\$0\"; exit 0; }" "exec 9<'$lock_file'" \
    'if flock -n 9; then rm -f "$0"; exit 0; fi' 'exit 101' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
fi
cleanup() { [ -z "$policy" ] || $SUDO rm -f "$policy"; rm -f "$before" "$after" "$packages_before"; }
trap cleanup EXIT

$SUDO apt-get update 9<&-
# What apt would remove to install PACKAGES... (nothing printed: nothing);
# fails, with apt's errors, where apt cannot install them at all.
removals() {
  local plan
  plan=$(apt-get -s install --no-install-recommends "$@" 2>&1 9<&-) || { grep '^E:' <<<"$plan" >&2; return 1; }
  sed -n 's/^Remv \([^ ]*\) .*/\1/p' <<<"$plan"
}
# FluidSynth's development package takes either JACK's, JACK 1's first, which
# would remove JACK 2: it gets the one of the JACK the machine has, JACK 2's
# where it has none (Debian's default), or else whichever removes nothing
# (PipeWire's JACK keeps either). Where each removes something, what the
# first that apt can install would remove is named below.
jack_dev= planned=no
if [[ " ${missing[*]} " = *" libfluidsynth-dev "* ]] && ! installed libjack-jackd2-dev && ! installed libjack-dev; then
  jack_devs=(libjack-jackd2-dev libjack-dev)
  if installed libjack0 && ! installed libjack-jackd2-0; then jack_devs=(libjack-dev libjack-jackd2-dev); fi
  for p in "${jack_devs[@]}"; do
    would=$(removals "${missing[@]}" "$p" 2>/dev/null) || continue
    [ "$planned" = yes ] || { jack_dev=$p gone=$would planned=yes; }
    [ -n "$would" ] || { jack_dev=$p gone=; break; }
  done
  missing+=("${jack_dev:=${jack_devs[0]}}")
fi
if [ "$planned" = no ]; then
  gone=$(removals "${missing[@]}") || { echo "setup.sh: apt cannot install ${missing[*]}" >&2; exit 1; }
fi
if [ -n "$gone" ]; then
  echo "setup.sh: stopped: installing ${missing[*]} would remove $(echo $gone | sed 's/ /, /g'); set-up never removes a package" >&2
  exit 1
fi
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends --no-remove "${missing[@]}" 9<&-
# The JACK package is a dependency's, not one asked for by name.
[ -z "$jack_dev" ] || $SUDO apt-mark auto "$jack_dev" >/dev/null

# What the installation enabled: the links that came, of the units of the
# packages it installed (one only upgraded, or enabled by someone else
# meanwhile, is left as it is).
enabled_units >"$after"
new_packages=" $(comm -13 "$packages_before" <(installed_packages) | tr '\n' ' ') "
while IFS= read -r link; do
  [ -n "$link" ] || continue
  owner=$(unit_package "$link")
  if [ -z "$owner" ] || [[ "$new_packages" != *" $owner "* ]]; then
    echo "setup.sh: leaving ${link#/etc/systemd/} enabled: ${owner:-no package}'s, not installed now"
    continue
  fi
  echo "setup.sh: disabling ${link#/etc/systemd/}, enabled by $owner, just installed"
  $SUDO rm -f "$link"
done < <(comm -13 "$before" "$after")
