# Shared by the test session, the system tests and the benchmarks: stopping
# processes by pid and bounded waits for the X server's windows and the audio
# server. Sourced, not run.
. "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

# Stops each PID: SIGTERM, up to 5 s to go, then SIGKILL.
stop_pids() {
    local pid
    for pid in "$@"; do kill "$pid" 2>/dev/null; done
    for pid in "$@"; do
        wait_until 5 pid_gone "$pid" || kill -9 "$pid" 2>/dev/null
    done
}

# own_pid_namespace SCRIPT [ARGUMENT...]: at the top of a test that needs
# root, runs the test again in a PID namespace of its own (with its own
# /proc) and exits with its status; returns at once inside it. Whatever the
# test starts, a daemon that leaves its parent included, ends with it: the
# kernel kills every process of the namespace once its first one, the test's
# shell, ends; that shell is killed when the one that started it ends, even
# by SIGKILL. SIGTERM and SIGINT are passed on to the test's shell.
own_pid_namespace() {
    [ $$ = 1 ] && return 0
    local ns status
    setpriv --pdeathsig KILL unshare --pid --fork --kill-child --mount-proc bash "$@" <&0 &
    ns=$!
    # unshare itself holds both back; the test's shell is its only child.
    trap 'kill -TERM $(pgrep -P "$ns") 2>/dev/null' TERM
    trap 'kill -INT $(pgrep -P "$ns") 2>/dev/null' INT
    while :; do
        wait "$ns"
        status=$?
        pid_gone "$ns" && exit "$status"
    done
}

# Prints the id of the visible window whose name matches PATTERN, waiting
# up to 10 s for it; prints nothing if none comes.
wait_visible() {
    local pattern=$1 id
    wait_until 10 eval 'id=$(visible_now "$pattern"); [ -n "$id" ]' && echo "$id"
}
# Mutter 44 and later draw the frames on X11 in a client of their own, whose
# frame windows carry the title too: those are not the program's window.
visible_now() {
    local id
    for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
        xprop -id "$id" WM_CLASS 2>/dev/null | grep -q '"mutter-x11-frames"' && continue
        echo "$id"
        return 0
    done
}

# The unprivileged user tests run programs as (sway refuses root; RTKit
# serves ordinary users): a user and group id that this machine has no name
# for and no process runs as, so nothing is added to the machine's users.
# Sets TEST_UID and TEST_GID, and TEST_USER, the name that test_passwd gives
# it where a daemon must know it by name; keeps them as they are when the
# environment has them (chosen before own_pid_namespace, which hides the
# machine's processes).
test_user() {
    local id
    [ -n "${TEST_UID:-}" ] && [ -n "${TEST_GID:-}" ] && [ -n "${TEST_USER:-}" ] && return 0
    for id in $(seq 61100 61999); do
        getent passwd "$id" >/dev/null || getent group "$id" >/dev/null || pgrep -u "$id" >/dev/null || break
    done
    TEST_USER=tonmira-$id TEST_UID=$id TEST_GID=$id
}
# user_workdir NAME: sets work to a new folder for a session run as the test
# user: run/ (its runtime folder, 0700), home/ and bin/ (the programs it may
# run); the folder itself readable by all.
# Ends the test where /tmp gives no folder: with work empty, the chmod and
# chown that follow would change /run, /home and /bin.
user_workdir() {
    work=$(mktemp -d "/tmp/tonmira-$1.XXXXXX") && [ -n "$work" ] ||
        { echo "no folder for the test in /tmp (full or read-only?)" >&2; exit 1; }
    chmod 755 "${work:?}"
    mkdir -p "${work:?}/run" "${work:?}/home" "${work:?}/bin"
    chmod 700 "${work:?}/run"
}
# The scaffold of a desktop test run as the test user (sway, mutter, KWin).
# desktop_test WHAT "$@", at the top: without root the test is skipped,
# saying that WHAT needs it; with root it runs again in a PID namespace of
# its own (own_pid_namespace), so that what it starts, the session bus, the
# compositor and the audio server, ends with it however it ends. There it
# makes ARTIFACTS and sets uid and gid, the test user's.
desktop_test() {
    local what=$1
    shift
    [ "$(id -u)" -eq 0 ] || { echo "SKIPPED: running $what as another user needs root"; exit 77; }
    test_user
    export TEST_USER TEST_UID TEST_GID
    own_pid_namespace "$0" "$@"
    mkdir -p "$ARTIFACTS"
    test_user
    uid=$TEST_UID gid=$TEST_GID
}
# desktop_session, once the test's folder (user_workdir) holds what the user
# runs: gives the folder to the user; when the test ends, runs the test's
# desktop_cleanup_more (if it has one), stops what is in pids and removes
# the folder; sets as_user, the start of a command run as the user in the
# session's environment, for the test to add its variables to (an array,
# not a function, so that a command started in the background is its own
# pid).
desktop_session() {
    chown -R "$uid:$gid" "${work:?}"
    pids=()
    trap desktop_cleanup EXIT
    trap 'exit 143' TERM
    trap 'exit 130' INT
    as_user=(setpriv --reuid "$uid" --regid "$gid" --clear-groups env -i PATH=/usr/bin:/bin
             HOME="$work/home" XDG_RUNTIME_DIR="$work/run")
}
desktop_cleanup() {
    ! declare -F desktop_cleanup_more >/dev/null || desktop_cleanup_more
    stop_pids "${pids[@]}"
    rm -rf "${work:?}"
}
# require_tools TOOL...: a tool of the test lab that is missing fails the
# test, naming it.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$tool is missing: the test profile of scripts/setup.sh installs it"; exit 1; }
    done
}
# test_passwd DIR: writes DIR/passwd and DIR/group, the machine's with the
# test user added, to be bound over /etc/passwd and /etc/group in a mount
# namespace of a daemon's own.
test_passwd() {
    { cat /etc/passwd; echo "$TEST_USER:x:$TEST_UID:$TEST_GID::/nonexistent:/usr/sbin/nologin"; } >"$1/passwd"
    { cat /etc/group; echo "$TEST_USER:x:$TEST_GID:"; } >"$1/group"
}

# Waits up to 10 s for the audio server to answer.
pulse_answers() { pactl info >/dev/null 2>&1; }
wait_pulse() { wait_until 10 pulse_answers; }

# copy_programs DIR FILE...: copies the programs into DIR for another user to
# run, with the built-in synthesizer's module where they look for it (the
# build tree's, beside the program's directory) and the guardians of the
# program and of the endings host beside them.
copy_programs() {
    local dir=$1 program; shift
    cp "$@" "$dir/"
    for program in "$@"; do
        case ${program##*/} in
        tonmira) cp "$(dirname "$program")/notewarden" "$dir/" ;;
        endings_host) cp "$(dirname "$program")/endings_warden" "$dir/" ;;
        esac
    done
    mkdir -p "$dir/lib/tonmira"
    cp "$(dirname "$TONMIRA_BIN")/lib/tonmira/tonmira-synth.so" "$dir/lib/tonmira/"
}
