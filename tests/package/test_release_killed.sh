#!/usr/bin/env bash
# The release leg (scripts/test-release.sh) stopped while it makes its root:
# debootstrap mounts in the root it makes, and those mounts go with the run
# (asked to end: its traps are set before the base is made); killed
# outright, the next run takes them down before it removes what is left,
# and goes on. debootstrap is stood in for by one that mounts a tmpfs in
# its target as the real one mounts /proc, and then waits (or, for the
# next run, makes a root of this machine's own release, where the leg ends
# at once). In a mount namespace of the test's own. Needs root (mounts);
# without it the test is skipped (exit 77).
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
trap 'umount -R "$work/cache" 2>/dev/null; rm -rf --one-file-system "${work:?}"' EXIT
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
pkill -KILL -s "$LEG" 2>/dev/null
echo "killed outright, it left: $(mounts_under | tr '\n' ' ')"
leg finish
wait "$LEG"
status=$?
check "the next run goes on (status $status)" test "$status" = 0
check 'with no mount left' test -z "$(mounts_under)"
check 'and no run left behind' test -z "$(ls "$work/cache/trixie/runs" 2>/dev/null)"
[ "$failures" -eq 0 ] || cat "$work/leg.log"
checks_done
