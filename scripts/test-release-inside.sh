#!/usr/bin/env bash
# What scripts/test-release.sh runs inside the root of another Debian release,
# as root, from the checkout there:
#   scripts/test-release-inside.sh RELEASE
# the set-up for running, which must bring no audio server and enable no
# service, then the test lab's; the build, with no compiler warning; the unit,
# window, system and desktop tests against that release's own servers and
# desktops, and the test in a virtual machine with its own kernel.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
release=${1:?usage: scripts/test-release-inside.sh RELEASE}
say() { echo "test-release: $*"; }
fail() { echo "test-release: FAILED on Debian $release: $*" >&2; exit 1; }

export DEBIAN_FRONTEND=noninteractive
installed_count() { dpkg-query -W -f='${db:Status-Abbrev}\n' | grep -c '^ii'; }
# setup_profile PROFILE: installs it; no service may be left enabled.
setup_profile() {
    local before units
    before=$(installed_count)
    units=$(enabled_units)
    bash scripts/setup.sh "$1" || return 1
    say "'setup.sh $1' installed $(( $(installed_count) - before )) packages ($(installed_count) in all)"
    local added
    added=$(comm -13 <(echo "$units") <(enabled_units))
    [ -z "$added" ] || { say "'setup.sh $1' left services enabled:"; echo "$added"; return 1; }
}
# The set-up for running plays on the desktop's own audio server: it
# installs none. Debian 13's libfluidsynth-dev brings FluidSynth's own
# program (and its service for every login, which setup.sh disables
# again): that alone is let through, where the package demands it.
no_audio_server() {
    local p found=() packages=(pulseaudio pipewire pipewire-bin wireplumber fluidsynth)
    local files=(/usr/bin/pulseaudio /usr/bin/pipewire /usr/bin/wireplumber /usr/bin/fluidsynth) note=
    if grep -qx '  Depends: fluidsynth' <<<"$(apt-cache depends libfluidsynth-dev 2>/dev/null)"; then
        packages=("${packages[@]:0:4}") files=("${files[@]:0:3}")
        note=" (FluidSynth's program only, as libfluidsynth-dev demands)"
    fi
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^ii' && found+=("$p")
    done
    for p in "${files[@]}"; do [ -e "$p" ] && found+=("$p"); done
    [ ${#found[@]} -eq 0 ] || { say "'setup.sh run' installed an audio server or daemon: ${found[*]}"; return 1; }
    say "'setup.sh run' installed no audio server$note, enabled no service"
}
# Every warning counts on the new compiler and Qt.
build() {
    # Optimised as the first build on the machine, without its debugging
    # information, which only slows the build here.
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >build-configure.log 2>&1 \
        || { cat build-configure.log; return 1; }
    cmake --build build -j"$(nproc)" >build.log 2>&1 || { tail -n 60 build.log; return 1; }
    if grep -n 'warning:' build.log; then say "the build warns (above)"; return 1; fi
    say "built with $(c++ --version | head -n 1), Qt $(dpkg-query -W -f='${Version}' qt6-base-dev), no warning"
}

stage "setup.sh run" setup_profile run
stage "no audio server for running" no_audio_server
stage "setup.sh test" setup_profile test
stage "build" build
# group NAME CTEST-ARGUMENTS...: a group of tests. A failing group does not
# hold up the next: all are run, and the run fails at the end.
failed=()
tests() { cd build && ctest --output-on-failure --timeout 300 "$@"; }
group() {
    local name=$1; shift
    say "--- $name"
    timed "$name" tests "$@"
    [ "$timed_status" -eq 0 ] || failed+=("$name")
}
group "unit and window tests" -L 'unit|window' -LE 'package|vm'
group "system and desktop tests" -L 'system|desktop' -LE 'package|vm'
# The VM runner's own test runs once, on the machine's release.
group "test in a virtual machine" -R '^vm_sequencer$'
printf 'test-release: inside: %s\n' "${timings[@]}"
[ ${#failed[@]} -eq 0 ] || fail "$(IFS=,; echo "${failed[*]}" | sed 's/,/, /g') (above)"
