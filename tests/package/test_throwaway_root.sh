#!/usr/bin/env bash
# The throwaway root itself, on a machine whose /tmp is new (a tmpfs of its
# own, in a mount namespace of the test's): X's socket folder it makes is
# everyone's (mode 1777, as X makes it); a folder given with --bind outside
# the checkout is the machine's own inside (read and written back), and the
# checkout too; what the root writes elsewhere never reaches the machine;
# a process the root's command leaves running ends with the root. Over
# another root, the options the release leg uses.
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

# Over another root (--lower): here this machine's own with a file of its
# own on top, read-only. Its changes kept in a folder given (--changes), a
# folder bound at a place named inside (--bind-to), the checkout copied
# there (--copy-checkout) and not written back, shared memory of its own
# and the machine's name servers.
lower=/tmp/lower changes=/tmp/changes
mkdir -p /tmp/lower-top/etc "$lower" "$changes"
echo from-the-lower >/tmp/lower-top/etc/tonmira-lower
mount -t overlay overlay -o "lowerdir=/tmp/lower-top:/" "$lower" || exit 1
shm_stray=/dev/shm/tonmira-throwaway-stray.$$
rm -f "$shm_stray" "$src/.throwaway-root-copy"
"$here/../harness/throwaway_root.sh" --lower "$lower" --changes "$changes" --bind-to "$outside" /srv/given \
    --copy-checkout /build/copy bash -c "
    cat /etc/tonmira-lower >/srv/given/lower-seen && echo changed >/etc/tonmira-lower &&
    test -f /build/copy/CMakeLists.txt && test ! -e /build/copy/.git && echo x >/build/copy/.throwaway-root-copy &&
    echo x >'$src/.throwaway-root-copy' && echo x >'$shm_stray' && { [ ! -e /etc/resolv.conf ] || cp /etc/resolv.conf /srv/given/resolv-seen; } &&
    test ! -e /tmp/.X11-unix && echo x >/tmp/in-root-tmp"
check 'over another root: it ran its command' test $? -eq 0
check 'it reads the lower root' grep -qx from-the-lower "$outside/lower-seen"
check 'and never writes it' grep -qx from-the-lower /tmp/lower-top/etc/tonmira-lower
check 'its changes and its /tmp are kept in the folder given' \
    test -f "$changes/upper/etc/tonmira-lower" -a -f "$changes/tmp/in-root-tmp"
check 'the checkout it copied is not written back' \
    test ! -e "$src/.throwaway-root-copy" -a -f "$changes/upper/build/copy/.throwaway-root-copy"
check 'its shared memory is its own' test ! -e "$shm_stray"
check 'and leaves no folder of its own in /tmp' test -z "$(ls -d /tmp/tonmira-root.* 2>/dev/null)"
[ ! -e /etc/resolv.conf ] || check "it has the machine's name servers" cmp -s /etc/resolv.conf "$outside/resolv-seen"
checks_done
