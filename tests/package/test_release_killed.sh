#!/usr/bin/env bash
# The release leg (scripts/test-release.sh) stopped while it makes its root:
# debootstrap mounts in the root it makes, and those mounts go with the run
# (asked to end, or killed outright: debootstrap runs in a namespace that
# dies with the leg), and the next run removes what is left and goes on.
# debootstrap is stood in for by one that mounts a tmpfs in its target as
# the real one mounts /proc, and then waits (or, for the next run, makes a
# root of this machine's own release, where the leg ends at once). Killed
# outright while its tests run in the root, a daemon they started there
# and a mount they made go with it. A run that lives (its lock held) is
# left be by the next. In a mount namespace of the test's own. Needs root
# (mounts); without it the test is skipped (exit 77).
set -u
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: the release leg needs root"
    exit 77
fi
if [ "${1:-}" != --private ]; then
    exec unshare --mount --propagation private bash "$here/test_release_killed.sh" --private
fi
. "$src/tests/harness/checks.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/tonmira-release-killed.XXXXXX") || exit 1
trap 'umount -R "$work/cache" "$work/cache2" "$work/fakebase" 2>/dev/null; rm -rf --one-file-system "${work:?}"' EXIT
mkdir -p "$work/bin"
cat >"$work/bin/debootstrap" <<'EOS'
#!/bin/sh
target=$4
mkdir -p "$target/proc" "$target/etc"
mount -t tmpfs tonmira-debootstrap "$target/proc" || exit 1
if [ "$FAKE_MODE" = hang ]; then
    touch "$FAKE_READY"
    exec sleep 600
fi
cp /etc/os-release "$target/etc/os-release"
mkdir -p "$target/var/lib/apt/lists"
sed -n 's/^VERSION_CODENAME=/Codename: /p' /etc/os-release >"$target/var/lib/apt/lists/archive_dists_$3_Release"
umount "$target/proc"
EOS
chmod +x "$work/bin/debootstrap"
mounts_under() { awk -v d="$work/cache" 'index($2, d) == 1 { print $2 }' /proc/mounts; }
leg() { # leg MODE: the leg for trixie in the background; sets LEG
    rm -f "$work/ready"
    setsid env PATH="$work/bin:$PATH" FAKE_MODE="$1" FAKE_READY="$work/ready" TONMIRA_RELEASE_CACHE="$work/cache" \
        TONMIRA_RELEASE_MIRROR=http://archive.invalid/debian bash "$src/scripts/test-release.sh" trixie \
        >>"$work/leg.log" 2>&1 &
    LEG=$!
}

leg hang
check 'the leg makes its root' wait_until 30 test -e "$work/ready"
kill -TERM "$LEG"
wait "$LEG"
check "asked to end, it ends (status $?)" wait_until 10 pid_gone "$LEG"
pkill -KILL -s "$LEG" 2>/dev/null
check 'and leaves no mount behind' test -z "$(mounts_under)"

leg hang
check 'the leg makes its root again' wait_until 30 test -e "$work/ready"
kill -KILL "$LEG"
wait "$LEG" 2>/dev/null
check 'killed outright, nothing it started runs on' wait_until 10 eval '! pgrep -s "$LEG" >/dev/null'
pkill -KILL -s "$LEG" 2>/dev/null
echo "killed outright, it left: $(mounts_under | tr '\n' ' ')"
leg finish
wait "$LEG"
status=$?
check "the next run goes on (status $status)" test "$status" = 0
check 'with no mount left' test -z "$(mounts_under)"
check 'and no run left behind' test -z "$(ls "$work/cache/trixie/runs" 2>/dev/null)"

# Killed outright while its tests run: a daemon started in the root (one
# that left its parent) and a mount made there go with the leg, and the
# next run clears the folder it left. The leg of a checkout of the test's
# own, whose tests stand in for the real ones, over a base that is this
# machine's own root with a Release file of another name on top.
# (On a tmpfs: an overlay takes no layer inside another of its layers.)
mkdir -p "$work/src/tests" "$work/fakebase" "$work/cache2"
mount -t tmpfs tmpfs "$work/fakebase" && mount -t tmpfs tmpfs "$work/cache2" || exit 1
mkdir -p "$work/fakebase/var/lib/apt/lists" "$work/cache2/trixie/base"
cp -a "$src/scripts" "$work/src/scripts"
cp -a "$src/tests/harness" "$work/src/tests/harness"
cat >"$work/src/scripts/test-release-inside.sh" <<'EOS'
marks=/var/cache/tonmira-vm
[ ! -e "$marks/finish" ] || exit 0
mkdir -p /mnt/held && mount -t tmpfs tonmira-release-held /mnt/held || exit 1
exec 9>"$marks/held"
flock 9 || exit 1
(setsid sleep 6061 </dev/null >/dev/null 2>&1 &)
exec 9>&-
touch "$marks/ready"
exec sleep 600
EOS
touch "$work/fakebase/.tonmira-complete"
echo 'Codename: tonmira-other' >"$work/fakebase/var/lib/apt/lists/archive_dists_trixie_Release"
mount -t overlay overlay -o "lowerdir=$work/fakebase:/" "$work/cache2/trixie/base" || exit 1
marks=$work/cache2/trixie/vm-cache
held_mounts() { grep -l ' tonmira-release-held ' /proc/[0-9]*/mountinfo 2>/dev/null; }
root_leg() {
    setsid env PATH="$work/bin:$PATH" TONMIRA_RELEASE_CACHE="$work/cache2" \
        TONMIRA_RELEASE_MIRROR=http://archive.invalid/debian bash "$work/src/scripts/test-release.sh" trixie \
        >>"$work/leg.log" 2>&1 &
    LEG=$!
}
root_leg
check 'the leg runs its tests in the root' wait_until 60 test -e "$marks/ready"
check 'where a daemon runs and a mount is made' test -n "$(held_mounts)"
kill -KILL "$LEG"
wait "$LEG" 2>/dev/null
check 'killed outright, the daemon it left ends with it' wait_until 10 flock -n "$marks/held" true
check 'and the mount made in the root goes' wait_until 10 test -z "$(held_mounts)"
# A run that lives (an earlier version's too) holds the lock of its folder:
# the next run leaves it be.
live=$work/cache2/trixie/runs/run.live
mkdir -p "$live/root" && touch "$live/root/in-use"
(exec 9>"$live/lock" && flock 9 && exec sleep 600) &
holder=$!
check 'a live run holds its lock' wait_until 10 eval '! flock -n "$live/lock" true'
touch "$marks/finish"
root_leg
wait "$LEG"
status=$?
check "the next run goes on (status $status)" test "$status" = 0
check 'and clears the run left behind' test "$(ls "$work/cache2/trixie/runs" 2>/dev/null)" = run.live
check 'but not the live one' test -e "$live/root/in-use"
kill "$holder"
wait "$holder" 2>/dev/null
[ "$failures" -eq 0 ] || cat "$work/leg.log"
checks_done
