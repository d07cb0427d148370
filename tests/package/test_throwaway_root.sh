#!/usr/bin/env bash
# The throwaway root itself, on a machine whose /tmp is new (a tmpfs of its
# own, in a mount namespace of the test's): X's socket folder it makes is
# everyone's (mode 1777, as X makes it); a folder given with --bind outside
# the checkout is the machine's own inside (read and written back), and the
# checkout too; what the root writes elsewhere never reaches the machine;
# a process the root's command leaves running ends with the root.
# Needs root (mounts, chroot); without it the test is skipped (exit 77).
set -u
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: a throwaway root needs root"
    exit 77
fi
case "$src/" in /tmp/*) echo "SKIPPED: the checkout is under /tmp, which this test makes anew"; exit 77 ;; esac
. "$src/tests/harness/checks.sh"

if [ "${1:-}" != --fresh-tmp ]; then
    exec unshare --mount --propagation private bash "$here/test_throwaway_root.sh" --fresh-tmp
fi
mount -t tmpfs -o mode=1777 tmpfs /tmp || exit 1
outside=/tmp/build-beside/tests
mkdir -p "$outside"
echo from-the-machine >"$outside/given"
stray=/var/tmp/tonmira-throwaway-stray.$$
rm -f "$stray"

"$here/../harness/throwaway_root.sh" --bind "$outside" bash -c "
    cat '$outside/given' >'$outside/seen' && echo back >'$src/.throwaway-root-test' && echo x >'$stray' &&
    exec 9>'$outside/held' && flock 9 && { setsid sleep 6061 </dev/null >/dev/null 2>&1 & }"
check 'the root ran its command' test $? -eq 0
# The process left running holds a lock on a file of this test's (taken
# before it started), which is free once it has ended.
check 'a process it left running ended with it' wait_until 5 flock -n "$outside/held" true
check "X's socket folder it made is everyone's (mode 1777)" test "$(stat -c %a /tmp/.X11-unix)" = 1777
check 'a folder given with --bind is read inside' grep -qx from-the-machine "$outside/seen"
check 'and the checkout is written back' grep -qx back "$src/.throwaway-root-test"
check 'what the root wrote elsewhere stays there' test ! -e "$stray"
rm -f "$src/.throwaway-root-test"
checks_done
