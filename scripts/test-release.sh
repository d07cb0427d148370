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
. tests/harness/wait.sh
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

# Each run is a throwaway root (tests/harness/throwaway_root.sh) over the
# base, in a mount and a PID namespace of its own, and so is the making of
# the base by debootstrap: their mounts and processes go when they end, and
# they end when this script does, however it ends (killed outright too:
# each namespace is tied to this shell, below). What a run killed outright
# leaves is its folder of changes, taken away by the next run. A run holds
# the lock of its folder while it lives (a process id alone may be
# another's by now), as runs of earlier versions of this script did too.
unmount_under() {   # unmounts everything at or below $1, deepest first
    local m
    for m in $(awk -v d="$1" '$2 == d || index($2, d "/") == 1 { print $2 }' /proc/mounts | sort -r); do
        umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
    done
}
# remove_tree DIR: the folder, never through a mount that would not go. An
# earlier version of this script mounted its roots on the machine itself,
# and one killed outright left them: those are taken down first.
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
    [ -e "$old/lock" ] && ! flock -n "$old/lock" true && continue
    say "clearing an earlier run left behind ($old)"
    remove_tree "$old" || true
done

run=$(mktemp -d "$cache/runs/run.XXXXXX") && [ -n "$run" ] || { echo "no folder for the run in $cache/runs" >&2; exit 1; }
exec 8>"$run/lock"
flock -n 8 || fail "could not lock $run/lock"
mkdir -p "$run/changes" "$run/status"
base=$cache/base
making_base=no
# tied COMMAND...: runs COMMAND, which makes a PID namespace and is the
# parent of its first process (unshare --fork, or a script that execs it),
# as a child of this shell that dies with it (and so the whole namespace,
# through unshare's --kill-child); sets ns to its process id while it runs.
# Called from this shell itself, never from a subshell: the namespace would
# be tied to the subshell.
ns=
tied() {
    local status=0
    setpriv --pdeathsig KILL "$@" &
    ns=$!
    wait "$ns" || status=$?
    ns=
    return "$status"
}
# in_namespace COMMAND...: COMMAND in a mount and a PID namespace of its own,
# tied to this shell.
in_namespace() { tied unshare --mount --propagation private --pid --fork --kill-child "$@"; }
# Set before the base is made: a run asked to end while it is made leaves
# no half-made base either.
cleanup() {
    local status=$? first
    trap - EXIT INT TERM HUP
    # The namespace running ends at once: its first process killed, every
    # other process in it goes with it, and so do its mounts by the time
    # the unshare before it has ended.
    if [ -n "$ns" ]; then
        first=$(cat "/proc/$ns/task/$ns/children" 2>/dev/null || true)
        kill -KILL ${first:-$ns} 2>/dev/null || true
        wait "$ns" 2>/dev/null || true
    fi
    # Every process of the run holds its lock (inherited): once it is free,
    # none is left to write in its folder.
    exec 8>&-
    if flock -w 10 "$run/lock" true; then
        [ "$making_base" = no ] || remove_tree "$base.new" || status=1
        rm -rf --one-file-system "$run" || status=1
    else
        say "a process of this run outlived it by 10 s: its folder is left to the next run ($run)" >&2
        status=1
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The pristine root: made once, then only read; one run makes it while any
# other waits. debootstrap's mounts in it are its namespace's.
exec 7>"$cache/base.lock"
flock 7
if [ -e "$base/.tonmira-complete" ]; then
    say "Debian $release root from the cache ($base)"
else
    remove_tree "$base" || fail "an earlier root of Debian $release is still mounted"
    making_base=yes
    say "Debian $release root from $mirror"
    say "--- debootstrap (first time)"
    remove_tree "$base.new" || fail "an earlier half-made root of Debian $release is still mounted"
    start=$(date +%s.%N)
    if ! in_namespace debootstrap --variant=minbase --cache-dir="$cache/debootstrap-debs" "$release" "$base.new" "$mirror" \
        >"$cache/debootstrap.log" 2>&1; then
        tail -n 30 "$cache/debootstrap.log"
        fail "debootstrap (first time)"
    fi
    touch "$base.new/.tonmira-complete"
    mv "$base.new" "$base"
    making_base=no
    took=$(elapsed "$start")
    timings+=("$(printf '%-34s %s' "debootstrap (first time)" "$took")")
    say "debootstrap (first time) took $took"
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
take_expired=no
if [ -n "$valid_until" ]; then
    if release_expired "$valid_until"; then
        take_expired=yes
        say "Debian $release's Release file was valid until $valid_until, which has passed:" \
            "apt in this root alone takes it all the same (Acquire::Check-Valid-Until=false)"
    else
        say "Debian $release's Release file is valid until $valid_until: apt checks it as ever"
    fi
fi

# In the root, before the set-up: apt keeps what it downloads. The root is
# thrown away after the run: dpkg need not sync each file, nor man-db index
# the manual pages. Then it says it is up, and the tests run once its
# mounts are known not to show on the machine.
in_root='
    echo "Binary::apt::APT::Keep-Downloaded-Packages \"true\";" >/etc/apt/apt.conf.d/90tonmira-keep &&
    echo force-unsafe-io >/etc/dpkg/dpkg.cfg.d/90tonmira-unsafe-io || exit 1
    if [ "$1" = yes ]; then
        echo "Acquire::Check-Valid-Until \"false\";" >/etc/apt/apt.conf.d/90tonmira-valid-until || exit 1
    fi
    echo "man-db man-db/auto-update boolean false" | debconf-set-selections || exit 1
    touch /run/tonmira-release/root-up || exit 1
    while [ ! -e /run/tonmira-release/go ]; do sleep 0.1; done
    exec bash "$2/scripts/test-release-inside.sh" "$3"'
# The machine's own /dev and /sys, as mounted: the root's mounts must not
# show there (on a machine with shared propagation, a bind of them would
# share its peers' mounts both ways).
machine_mounts() { awk '$5 ~ "^/(dev|sys)(/|$)" { print $5 }' /proc/self/mountinfo | sort; }
mounts_before=$(machine_mounts)
say "--- root: overlay, mounts, checkout"
start=$(date +%s.%N)
# Downloaded packages and the VM's kernel are kept for the next run; the
# checkout as CI has it: its files, not its builds.
setpriv --pdeathsig KILL "$src/tests/harness/throwaway_root.sh" --lower "$base" --changes "$run/changes" \
    --bind-to "$cache/apt-archives" /var/cache/apt/archives --bind-to "$cache/vm-cache" /var/cache/tonmira-vm \
    --bind-to "$run/status" /run/tonmira-release --copy-checkout "$checkout" \
    /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM=dumb CI="${CI:-}" TONMIRA_VM_CACHE=/var/cache/tonmira-vm \
    bash -c "$in_root" - "$take_expired" "$checkout" "$release" &
ns=$!
while ! pid_gone "$ns" && [ ! -e "$run/status/root-up" ]; do sleep 0.1; done
root_status=0
if [ ! -e "$run/status/root-up" ]; then
    wait "$ns" || root_status=$?
    ns=
    fail "root: overlay, mounts, checkout (status $root_status)"
fi
took=$(elapsed "$start")
timings+=("$(printf '%-34s %s' "root: overlay, mounts, checkout" "$took")")
say "root: overlay, mounts, checkout took $took"
leaked=$(comm -13 <(echo "$mounts_before") <(machine_mounts))
[ -z "$leaked" ] || fail "the root's mounts showed on the machine's own: $(echo $leaked)"
touch "$run/status/go"
say "--- Debian $release: set-up, build, tests"
start=$(date +%s.%N)
inside_status=0
wait "$ns" || inside_status=$?
ns=
took=$(elapsed "$start")
timings+=("$(printf '%-34s %s' "Debian $release: set-up, build, tests" "$took")")
[ "$inside_status" -eq 0 ] || fail "Debian $release: set-up, build, tests (status $inside_status)"
say "Debian $release: set-up, build, tests took $took"
printf 'test-release: %s\n' "${timings[@]}"
say "Debian $release passed in $(elapsed "$total")"
