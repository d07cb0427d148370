#!/usr/bin/env bash
# Runs COMMAND as root in a throwaway root of this machine's own: an overlay
# that reads through to / and keeps every change on a tmpfs, in a mount and
# a PID namespace of its own, so that what COMMAND installs or removes never
# reaches the machine, and every mount and every process it started (a
# daemon that left its parent included) goes when the root ends, however it
# ends. The checkout is the machine's own (results are written back), and
# so are X's socket folder, the devices and each folder given with --bind
# (a build folder outside the checkout, say).
#   tests/harness/throwaway_root.sh [--bind DIR]... COMMAND [ARGS...]
set -u
if [ -z "${TONMIRA_THROWAWAY_NS:-}" ]; then
    TONMIRA_THROWAWAY_NS=1 exec unshare --mount --propagation private --pid --fork --kill-child "$BASH" "$0" "$@"
fi
unset TONMIRA_THROWAWAY_NS
checkout=$(cd "$(dirname "$0")/../.." && pwd)
binds=("$checkout")
while [ "${1:-}" = --bind ]; do
    dir=$(cd "${2:?--bind needs a folder}" && pwd) || exit 1
    binds+=("$dir")
    shift 2
done
work=$(mktemp -d /tmp/tonmira-root.XXXXXX) && [ -n "$work" ] ||
    { echo "throwaway root: no folder for it in /tmp" >&2; exit 1; }
. "$(dirname "$0")/wait.sh"
# others_running: whether a process of this PID namespace besides this shell
# has yet to end (a zombie has let go of its files). Builtins only, so that
# the check is not itself such a process.
others_running() {
    local p stat
    for p in /proc/[0-9]*; do
        [ "$p/ns/pid" -ef /proc/self/ns/pid ] && ! [ "$p" -ef /proc/self ] || continue
        read -r stat <"$p/stat" 2>/dev/null || continue
        stat=${stat##*) }
        [ "${stat%% *}" = Z ] || return 0
    done
    return 1
}
# This shell is the namespace's first process: what else runs in it ends
# first, then the mounts go.
cleanup() {
    if [ $$ = 1 ]; then
        kill -9 -1 2>/dev/null
        wait_until 5 eval '! others_running' || echo "throwaway root: a process in it outlived SIGKILL by 5 s" >&2
    fi
    umount -R "$work" 2>/dev/null || umount -lR "$work" 2>/dev/null
    rmdir "$work" 2>/dev/null
}
trap cleanup EXIT
mount -t tmpfs -o size=4g,mode=755 tmpfs "$work" || exit 1
mkdir "$work/upper" "$work/work" "$work/root"
root=$work/root
mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/work" "$root" || exit 1
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
mount -t tmpfs -o mode=755 tmpfs "$root/run"
# X's socket folder is everyone's, as X makes it.
[ -d /tmp/.X11-unix ] || { mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix; }
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
for dir in "${binds[@]}"; do
    mkdir -p "$root$dir"
    mount --bind "$dir" "$root$dir"
done
chroot "$root" "$@"
