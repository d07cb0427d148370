#!/usr/bin/env bash
# Set-up on a musician's machine. For each JACK a machine may have (JACK 2,
# JACK 1, PipeWire's), a throwaway root of this machine's own
# (throwaway_root.sh) is given that JACK and loses FluidSynth's development
# package; then `setup.sh run`, and `setup.sh package` again from there, must
# install FluidSynth's development package beside that JACK, removing
# nothing. Beside JACK 2, the Debian package's build dependencies are met and
# the package built by the package test installs, removing nothing. Where
# apt could install only by removing the machine's JACK (JACK 2's
# development package pinned away), set-up stops, names what would go, and
# removes nothing. Needs root and Debian's archive; without root it is
# skipped (exit 77). The packages downloaded are kept in DEB_CACHE for the
# next run.
set -u
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: installing packages in a throwaway root needs root"
    exit 77
fi
: "${ARTIFACTS:?}" "${DEB_CACHE:?}"
mkdir -p "$ARTIFACTS" "$DEB_CACHE"
. "$src/tests/harness/checks.sh"
. "$src/scripts/lib.sh"   # installed

# name | what makes the machine's JACK | the JACK that must stay | the JACK
# development package set-up is to choose ("stop": set-up must refuse)
cases='
jackd2        | jackd2                        | jackd2 libjack-jackd2-0 | libjack-jackd2-dev
jackd1        | jackd1                        | jackd1 libjack0         | libjack-dev
pipewire-jack | pipewire-jack libjack0-       | pipewire-jack           | libjack-jackd2-dev
jackd2-pinned | jackd2                        | jackd2 libjack-jackd2-0 | stop
'
all_installed() { local p; for p in "$@"; do installed "$p" || return 1; done; }
apt_install() { DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$@"; }

if [ "${1:-}" != --inside ]; then
    deb=$(ls "$src"/build-deb/tonmira_*_"$(dpkg --print-architecture)".deb 2>/dev/null | head -n 1)
    before=$(md5sum </var/lib/dpkg/status)
    # The roots side by side (apt waits on the archive more than it works).
    names=() pids=()
    while IFS='|' read -r name _; do
        name=$(trim "$name")
        [ -n "$name" ] || continue
        "$here/../harness/throwaway_root.sh" --bind "$ARTIFACTS" --bind "$DEB_CACHE" \
            env ARTIFACTS="$ARTIFACTS" DEB_CACHE="$DEB_CACHE" DEB="$deb" \
            bash "$here/test_setup_jack.sh" --inside "$name" >"$ARTIFACTS/setup-jack-$name.out" 2>&1 &
        names+=("$name") pids+=($!)
    done <<<"$cases"
    for i in "${!names[@]}"; do
        wait "${pids[$i]}"
        status=$?
        echo "--- a machine with ${names[$i]}"
        cat "$ARTIFACTS/setup-jack-${names[$i]}.out"
        check "${names[$i]}: set-up kept the machine's JACK (above)" test "$status" -eq 0
    done
    check "this machine's package database is as it was" test "$(md5sum </var/lib/dpkg/status)" = "$before"
    checks_done
    exit 0
fi

# In the throwaway root: one case.
row=$(grep "^$2 " <<<"$cases")
IFS='|' read -r name make keep want <<<"$row"
name=$(trim "$name") make=$(trim "$make") keep=$(trim "$keep") want=$(trim "$want")
log=$ARTIFACTS/setup-jack-$name
check 'a root of its own' test "$(stat -f -c %T /)" = overlayfs
archives=/var/cache/apt/archives
cp -n "$DEB_CACHE"/*.deb "$archives"/ 2>/dev/null
LC_ALL=C ls "$archives" >/tmp/archives-before

# The machine as its musician has it: that JACK, and none of the packages
# that set-up would bring for FluidSynth.
{ apt-get update && apt_install $make libfluidsynth-dev- libjack-dev- libjack-jackd2-dev-; } >"$log-machine.log" 2>&1
jack_alone() { all_installed $keep && ! installed libfluidsynth-dev; }
check "the machine has $keep and no libfluidsynth-dev" jack_alone
if [ "$want" = stop ]; then
    printf 'Package: libjack-jackd2-dev\nPin: version *\nPin-Priority: -1\n' >/etc/apt/preferences.d/no-jack2-dev
fi

for profile in run package; do
    bash "$src/scripts/setup.sh" "$profile" >"$log-$profile.log" 2>&1
    status=$?
    if [ "$want" = stop ]; then
        check "setup.sh $profile refuses (status $status)" test "$status" -ne 0
        line=$(grep -c '^setup.sh: stopped: .* would remove .*jackd2.*; set-up never removes a package$' "$log-$profile.log")
        check "in one line naming what would go" test "$line" -eq 1
        grep '^setup.sh: stopped' "$log-$profile.log"
        check "$keep still installed, libfluidsynth-dev not" jack_alone
        continue
    fi
    check "setup.sh $profile ends well (status $status)" test "$status" -eq 0
    [ "$status" -eq 0 ] || tail -n 20 "$log-$profile.log"
    check "$keep still installed after setup.sh $profile" all_installed $keep
    check "with libfluidsynth-dev and $want" all_installed libfluidsynth-dev "$want"
    if [ "$profile" = run ]; then
        # Again, for the package set-up.
        apt-get purge -y libfluidsynth-dev "$want" >>"$log-machine.log" 2>&1
    fi
done

if [ "$name" = jackd2 ]; then
    check "the package's build dependencies are met beside $keep" \
        bash -c "cd '$src' && dpkg-checkbuilddeps"
    if [ -n "$DEB" ]; then
        apt_install --no-remove "$DEB" >"$log-deb.log" 2>&1
        check "the package installs beside $keep, removing nothing" test $? -eq 0
        check "$keep and tonmira installed" all_installed $keep tonmira
    else
        check "a package to install (the package test builds it)" false
    fi
fi

# The packages downloaded here serve the next run.
LC_ALL=C ls "$archives" | LC_ALL=C comm -13 /tmp/archives-before - | grep '\.deb$' | while IFS= read -r f; do
    cp -n "$archives/$f" "$DEB_CACHE"/
done
checks_done
