#!/usr/bin/env bash
# Runs COMMAND as root in a throwaway root: an overlay that reads through to
# this machine's own / (or to the folder given with --lower, a root of
# another release, say) and keeps every change apart, in a mount and a PID
# namespace of its own, so that what COMMAND installs or removes never
# reaches the machine or the lower folder, and every mount and every
# process it started (a daemon that left its parent included) goes when the
# root ends, however it ends. The checkout is the machine's own (results
# are written back), and so are the devices, each folder given with --bind
# (a build folder outside the checkout, say) and each given with --bind-to
# at the place named inside.
#   tests/harness/throwaway_root.sh [OPTION]... COMMAND [ARGS...]
#   --bind DIR           DIR of the machine, at the same place inside
#   --bind-to DIR DEST   DIR of the machine, at DEST inside
#   --lower DIR          the overlay over DIR instead of /: another system,
#                        with its own /dev/shm, the machine's name servers
#                        (resolv.conf copied) and no X socket folder of the
#                        machine's
#   --changes DIR        the root's changes and its /tmp kept in DIR (an
#                        empty folder on disk, for changes too big for the
#                        tmpfs of 4 GB they are kept on otherwise), and the
#                        root mounted there; the caller removes it
#   --copy-checkout DEST the checkout's files (not its builds: what git
#                        tracks or would) copied to DEST inside, instead of
#                        the checkout bound at its own place
set -u
if [ -z "${TONMIRA_THROWAWAY_NS:-}" ]; then
    TONMIRA_THROWAWAY_NS=1 exec unshare --mount --propagation private --pid --fork --kill-child "$BASH" "$0" "$@"
fi
unset TONMIRA_THROWAWAY_NS
checkout=$(cd "$(dirname "$0")/../.." && pwd)
usage() { echo "throwaway root: $*" >&2; exit 2; }
# inside_path DEST: DEST as a place inside the root, refused where it could
# climb out of it.
inside_path() {
    case "$1" in
    /*) ;;
    *) usage "a place inside the root must be an absolute path: $1" ;;
    esac
    case "/$1/" in */../* | */./*) usage "a place inside the root may not hold . or ..: $1" ;; esac
}
binds=() bind_dests=() lower=/ changes= copy_to=
while [ $# -gt 0 ]; do
    case "$1" in
    --bind)
        dir=$(cd "${2:?--bind needs a folder}" && pwd) || exit 1
        binds+=("$dir") bind_dests+=("$dir")
        shift 2 ;;
    --bind-to)
        [ $# -ge 3 ] || usage "--bind-to needs a folder and a place inside"
        dir=$(cd "$2" && pwd) || exit 1
        inside_path "$3"
        binds+=("$dir") bind_dests+=("$3")
        shift 3 ;;
    --lower)
        lower=$(cd "${2:?--lower needs a folder}" && pwd) || exit 1
        shift 2 ;;
    --changes)
        changes=$(cd "${2:?--changes needs a folder}" && pwd) || exit 1
        shift 2 ;;
    --copy-checkout)
        inside_path "${2:?--copy-checkout needs a place inside}"
        copy_to=$2
        shift 2 ;;
    --) shift; break ;;
    *) break ;;
    esac
done
[ $# -gt 0 ] || usage "no command to run"
# The checkout is bound where it is, unless it is copied.
[ -n "$copy_to" ] || { binds=("$checkout" "${binds[@]}"); bind_dests=("$checkout" "${bind_dests[@]}"); }
# Where the root is mounted: in the folder given for its changes (so that
# a root killed outright leaves nothing but that folder), or in /tmp.
if [ -n "$changes" ]; then
    work=$changes
else
    work=$(mktemp -d /tmp/tonmira-root.XXXXXX) && [ -n "$work" ] ||
        { echo "throwaway root: no folder for it in /tmp" >&2; exit 1; }
fi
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
    if [ -n "$changes" ]; then
        umount -R "$work/root" 2>/dev/null || umount -lR "$work/root" 2>/dev/null
    else
        umount -R "$work" 2>/dev/null || umount -lR "$work" 2>/dev/null
        rmdir "$work" 2>/dev/null
    fi
}
trap cleanup EXIT
[ -n "$changes" ] || mount -t tmpfs -o size=4g,mode=755 tmpfs "$work" || exit 1
mkdir -p "$work/upper" "$work/work" "$work/root" || exit 1
root=$work/root
mount -t overlay overlay -o "lowerdir=$lower,upperdir=$work/upper,workdir=$work/work" "$root" || exit 1
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
if [ -n "$changes" ]; then
    mkdir -p "$changes/tmp" && chmod 1777 "$changes/tmp" && mount --bind "$changes/tmp" "$root/tmp" || exit 1
else
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
fi
mount -t tmpfs -o mode=755 tmpfs "$root/run"
if [ "$lower" = / ]; then
    # X's socket folder is everyone's, as X makes it.
    [ -d /tmp/.X11-unix ] || { mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix; }
    mkdir -p "$root/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
else
    # Another system: shared memory of its own, the machine's name servers
    # (a link left in the lower root's place is replaced, not written
    # through).
    mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm" || exit 1
    # /run is new at each start, with the folders the root keeps there
    # (/run/lock, where /var/lock leads).
    cp -a "$lower/run/." "$root/run/" || exit 1
    [ ! -e /etc/resolv.conf ] || cp -L --remove-destination /etc/resolv.conf "$root/etc/resolv.conf" || exit 1
fi
for i in "${!binds[@]}"; do
    dest=$root${bind_dests[$i]}
    mkdir -p "$dest" && mount --bind "${binds[$i]}" "$dest" || exit 1
done
if [ -n "$copy_to" ]; then
    # The checkout as CI has it: its files, not its builds.
    dest=$root$copy_to
    mkdir -p "$dest" && chmod 755 "$dest" "$(dirname "$dest")" || exit 1
    if git -C "$checkout" rev-parse --git-dir >/dev/null 2>&1; then
        (git -C "$checkout" ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
            [ -e "$checkout/$f" ] && printf '%s\0' "$f"; done) | tar -C "$checkout" --null -T - -cf - | tar -C "$dest" -xf - || exit 1
    else
        cp -a "$checkout/." "$dest/" || exit 1
    fi
fi
chroot "$root" "$@"
