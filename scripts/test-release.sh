#!/usr/bin/env bash
# The program on another Debian release: in a root of that release of its
# own (made once with debootstrap and kept pristine; each run works on a
# throwaway overlay of it), the set-up for running is installed first and
# must bring no audio server and enable no service, then the test lab's;
# then the program is built (with no compiler warning) and its unit, window,
# system and desktop tests run against that release's own X and Wayland
# servers, PulseAudio, PipeWire and desktops, and the test in a virtual
# machine with that release's own kernel. The sanitizer builds run on the
# machine's own release only. Needs root (mounts, chroot) and debootstrap:
# without root it says SKIPPED and ends with status 77. What runs inside the
# root is scripts/test-release-inside.sh.
#   scripts/test-release.sh RELEASE      (trixie, testing, ...: a suite or
#                                         code name of the archive)
# TONMIRA_RELEASE_CACHE  where each release's root, downloaded packages and
#                        VM's kernel are kept, in a folder named after the
#                        release (default /var/cache/tonmira-release)
# TONMIRA_RELEASE_MIRROR the Debian archive (default: the one this machine's
#                        own apt sources use for its release)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
src=$PWD
release=${1:-}
case "$release" in
'' | *[!a-z0-9-]*)
    echo "usage: scripts/test-release.sh RELEASE (a Debian suite or code name: trixie, testing, ...)" >&2
    exit 2 ;;
esac
checkout=/build/tonmira   # where the checkout is inside the root

say() { echo "test-release: $*"; }
fail() { echo "test-release: FAILED on Debian $release: $*" >&2; exit 1; }

host_codename=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release 2>/dev/null)
same_release() {
    say "this machine runs Debian $release itself: the tests before ran on it"
    exit 0
}
[ "$release" != "$host_codename" ] || same_release
if [ "$(id -u)" -ne 0 ]; then
    say "SKIPPED on Debian $release: it needs root (it mounts a root of that release and works in it with chroot);" \
        "to run it: sudo bash scripts/test-release.sh $release"
    exit 77
fi
command -v debootstrap >/dev/null || fail "debootstrap is missing: run scripts/setup.sh test"
cache=${TONMIRA_RELEASE_CACHE:-/var/cache/tonmira-release}/$release
# The archive this machine's apt uses, as set-up does: a machine may reach
# no other.
mirror=${TONMIRA_RELEASE_MIRROR:-$(apt_mirror /etc/apt "$host_codename")}
[ -n "$mirror" ] || fail "no Debian archive in this machine's apt sources for $host_codename: set TONMIRA_RELEASE_MIRROR"
total=$(date +%s.%N)
mkdir -p "$cache/runs" "$cache/debootstrap-debs" "$cache/apt-archives/partial" "$cache/vm-cache"

# A run killed outright leaves its mounts behind: those of runs that have
# ended are taken down first. A run holds the lock of its folder while it
# lives (a process id alone may be another's by now).
unmount_under() {   # unmounts everything at or below $1, deepest first
    local m
    for m in $(awk -v d="$1" '$2 == d || index($2, d "/") == 1 { print $2 }' /proc/mounts | sort -r); do
        umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
    done
}
# remove_tree DIR: its mounts taken down first, then the folder, never
# through a mount that would not go.
remove_tree() {
    [ -e "$1" ] || return 0
    unmount_under "$1"
    if grep -q " $1[/ ]" /proc/mounts; then
        say "could not unmount everything under $1" >&2
        return 1
    fi
    rm -rf --one-file-system "$1"
}
for old in "$cache"/runs/*; do
    [ -d "$old" ] || continue
    if [ -e "$old/lock" ]; then
        flock -n "$old/lock" true || continue
    else
        # A run of an earlier version of this script: its process id, and
        # that it is this script.
        pid=$(cat "$old/pid" 2>/dev/null || true)
        [ -n "$pid" ] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q 'test-release\.sh' && continue
    fi
    say "clearing an earlier run left behind ($old)"
    remove_tree "$old" || true
done

run=$(mktemp -d "$cache/runs/run.XXXXXX") && [ -n "$run" ] || { echo "no folder for the run in $cache/runs" >&2; exit 1; }
exec 8>"$run/lock"
flock -n 8 || fail "could not lock $run/lock"
root=$run/root
mkdir -p "$run/upper" "$run/ovl" "$run/tmp" "$root"
chmod 1777 "$run/tmp"
# Set before the base is made: debootstrap mounts in it too.
base=$cache/base
making_base=no
cleanup() {
    local status=$? p
    trap - EXIT INT TERM HUP
    # Whatever still runs inside the root ends first, then the mounts go.
    for p in /proc/[0-9]*; do
        case "$(readlink "$p/root" 2>/dev/null)" in
        "$root" | "$base.new") kill -9 "${p#/proc/}" 2>/dev/null ;;
        esac
    done
    sleep 0.5
    [ "$making_base" = no ] || remove_tree "$base.new" || status=1
    unmount_under "$root"
    if grep -q " $root" /proc/mounts; then
        say "could not unmount everything under $root" >&2
        status=1
    else
        exec 8>&-
        rm -rf --one-file-system "$run"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The pristine root: made once, then only read; one run makes it while any
# other waits.
make_base() {
    remove_tree "$base.new" || return 1
    debootstrap --variant=minbase --cache-dir="$cache/debootstrap-debs" "$release" "$base.new" "$mirror" \
        >"$cache/debootstrap.log" 2>&1 || { tail -n 30 "$cache/debootstrap.log"; return 1; }
    touch "$base.new/.tonmira-complete"
    mv "$base.new" "$base"
}
exec 7>"$cache/base.lock"
flock 7
if [ -e "$base/.tonmira-complete" ]; then
    say "Debian $release root from the cache ($base)"
else
    remove_tree "$base" || fail "an earlier root of Debian $release is still mounted"
    making_base=yes
    say "Debian $release root from $mirror"
    stage "debootstrap (first time)" make_base
    making_base=no
fi
exec 7>&-
# The release as the archive names it (testing is a code name's suite).
release_file=$(ls "$base"/var/lib/apt/lists/*_dists_"$release"_{InRelease,Release} 2>/dev/null | head -n 1 || true)
codename=$(sed -n 's/^Codename: *//p' "$release_file" 2>/dev/null | head -n 1)
codename=${codename:-$(sed -n 's/^VERSION_CODENAME=//p' "$base/etc/os-release")}
[ -z "$codename" ] || [ "$codename" != "$host_codename" ] || same_release
say "Debian $release: $(sed -n 's/^PRETTY_NAME="\(.*\)"$/\1/p' "$base/etc/os-release")${codename:+, $codename}"
# A release that still moves (testing, unstable) has its Release file valid
# for a week only, and a mirror or a snapshot of the archive may hold one
# past that date: apt in this root alone takes it then, and says so.
valid_until=$(sed -n 's/^Valid-Until: *//p' "$release_file" 2>/dev/null | head -n 1)

mount_root() {
    mount -t overlay overlay -o "lowerdir=$base,upperdir=$run/upper,workdir=$run/ovl" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys"
    # /dev as the machine has it, but what is mounted under the root's copy
    # (its own /dev/shm) stays there, whatever the machine's propagation.
    mount --bind /dev "$root/dev" && mount --make-rslave "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
    mount --bind "$run/tmp" "$root/tmp"
    # Downloaded packages and the VM's kernel are kept for the next run.
    mount --bind "$cache/apt-archives" "$root/var/cache/apt/archives"
    mkdir -p "$root/var/cache/tonmira-vm"
    mount --bind "$cache/vm-cache" "$root/var/cache/tonmira-vm"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    # apt keeps what it downloads. The root is thrown away after the run:
    # dpkg need not sync each file, nor man-db index the manual pages.
    echo 'Binary::apt::APT::Keep-Downloaded-Packages "true";' >"$root/etc/apt/apt.conf.d/90tonmira-keep"
    echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/90tonmira-unsafe-io"
    if [ -n "$valid_until" ]; then
        if release_expired "$valid_until"; then
            echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/90tonmira-valid-until"
            say "Debian $release's Release file was valid until $valid_until, which has passed:" \
                "apt in this root alone takes it all the same (Acquire::Check-Valid-Until=false)"
        else
            say "Debian $release's Release file is valid until $valid_until: apt checks it as ever"
        fi
    fi
    echo 'man-db man-db/auto-update boolean false' | chroot "$root" debconf-set-selections
    # The checkout as CI has it: its files, not its builds.
    mkdir -p "$root$checkout"
    chmod 755 "$root/build" "$root$checkout"
    if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
        (git -C "$src" ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
            [ -e "$src/$f" ] && printf '%s\0' "$f"; done) | tar -C "$src" --null -T - -cf - | tar -C "$root$checkout" -xf -
    else
        cp -a "$src/." "$root$checkout/"
    fi
}
# The machine's own /dev and /sys, as mounted: the root's mounts must not
# show there (on a machine with shared propagation, a bind of them would
# share its peers' mounts both ways).
machine_mounts() { awk '$5 ~ "^/(dev|sys)(/|$)" { print $5 }' /proc/self/mountinfo | sort; }
mounts_before=$(machine_mounts)
stage "root: overlay, mounts, checkout" mount_root
leaked=$(comm -13 <(echo "$mounts_before") <(machine_mounts))
[ -z "$leaked" ] || fail "the root's mounts showed on the machine's own: $(echo $leaked)"

inside() {
    chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root LANG=C.UTF-8 TERM=dumb CI="${CI:-}" TONMIRA_VM_CACHE=/var/cache/tonmira-vm \
        bash "$checkout/scripts/test-release-inside.sh" "$release"
}
stage "Debian $release: set-up, build, tests" inside
printf 'test-release: %s\n' "${timings[@]}"
say "Debian $release passed in $(elapsed "$total")"
