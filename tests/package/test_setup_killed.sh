#!/usr/bin/env bash
# A set-up killed while it installs leaves its policy-rc.d (which keeps every
# daemon from starting while set-up runs) behind, disarmed: it lets daemons
# start (and removes itself) once set-up's lock is let go, and the next run
# removes it; a policy-rc.d of the machine's own is never touched. Two
# set-ups at once take turns (the second never removes the first's policy).
# A service that another package's unit gets enabled while set-up installs
# stays enabled. In a throwaway root of this machine's own (throwaway_root.sh)
# for each case: set-up is given a package to install (xdg-utils, removed
# first), killed with SIGKILL while apt installs it, and run again. Needs
# root and Debian's archive; without root it is skipped (exit 77).
set -u
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: installing packages in a throwaway root needs root"
    exit 77
fi
: "${ARTIFACTS:?}"
mkdir -p "$ARTIFACTS"
. "$src/tests/harness/checks.sh"
. "$src/scripts/lib.sh"   # installed

# name | the machine's own policy-rc.d (none: it has none) | what the second
# run of set-up has to install (nothing: the killed run's apt finished it)
cases='
killed-then-nothing   | none    | nothing
killed-then-installs  | none    | xdg-utils
machine-own           | own     | xdg-utils
two-at-once           | none    | -
other-unit            | none    | -
'
policy=/usr/sbin/policy-rc.d
policy_sum() { [ ! -e "$policy" ] || md5sum <"$policy"; }
# installing GROUP: whether the set-up started (with setsid) as GROUP runs
# apt-get install; wait_installing GROUP: until it does or it has ended.
installing() { pgrep -g "$1" -f 'apt-get install' >/dev/null; }
installing_or_ended() { installing "$1" || pid_gone "$1"; }
wait_installing() { wait_until 300 installing_or_ended "$1" || echo "set-up ran no apt-get install in 300 s"; }

if [ "${1:-}" != --inside ]; then
    before=$(md5sum </var/lib/dpkg/status)
    policy_before=$(policy_sum)
    # The roots side by side.
    names=() pids=()
    while IFS='|' read -r name _; do
        name=$(trim "$name")
        [ -n "$name" ] || continue
        "$here/../harness/throwaway_root.sh" --bind "$ARTIFACTS" env ARTIFACTS="$ARTIFACTS" \
            bash "$here/test_setup_killed.sh" --inside "$name" >"$ARTIFACTS/setup-killed-$name.out" 2>&1 &
        names+=("$name") pids+=($!)
    done <<<"$cases"
    for i in "${!names[@]}"; do
        wait "${pids[$i]}"
        status=$?
        echo "--- ${names[$i]}"
        cat "$ARTIFACTS/setup-killed-${names[$i]}.out"
        check "${names[$i]} (above)" test "$status" -eq 0
    done
    check "this machine's package database is as it was" test "$(md5sum </var/lib/dpkg/status)" = "$before"
    check "and so is its policy-rc.d" test "$(policy_sum)" = "$policy_before"
    checks_done
    exit 0
fi

# In the throwaway root: one case.
IFS='|' read -r name own second <<<"$(grep "^$2 " <<<"$cases")"
name=$(trim "$name") own=$(trim "$own") second=$(trim "$second")
log=$ARTIFACTS/setup-killed-$name
check 'a root of its own' test "$(stat -f -c %T /)" = overlayfs
remove_xdg_utils() { DEBIAN_FRONTEND=noninteractive apt-get purge -y xdg-utils >>"$log-machine.log" 2>&1; }

rm -f "$policy"
if [ "$name" = two-at-once ] || [ "$name" = other-unit ]; then
    remove_xdg_utils
    if [ "$name" = other-unit ]; then
        # Meanwhile apt's own daily service is enabled (as by its upgrade, or
        # by someone else): not a unit of the package set-up installs.
        wrap=$ARTIFACTS/setup-killed-wrap
        mkdir -p "$wrap"
        link=/etc/systemd/system/multi-user.target.wants/apt-daily.service
        rm -f "$link"
        printf '%s\n' '#!/bin/sh' \
            "case \" \$* \" in *' -s '*) ;; *' install '*) ln -sf /lib/systemd/system/apt-daily.service '$link' ;; esac" \
            'exec /usr/bin/apt-get "$@"' >"$wrap/apt-get"
        chmod +x "$wrap/apt-get"
        PATH=$wrap:$PATH bash "$src/scripts/setup.sh" run >"$log.log" 2>&1
        check "set-up ran (status $?)" test $? -eq 0
        check "xdg-utils installed" installed xdg-utils
        check "the service enabled meanwhile, not of xdg-utils, is still enabled" test -L "$link"
        grep 'setup.sh: \(leaving\|disabling\)' "$log.log"
        rm -f "$link"
        checks_done
        exit 0
    fi
    setsid bash "$src/scripts/setup.sh" run >"$log-first.log" 2>&1 &
    first=$!
    wait_installing "$first"
    check 'the first set-up installs' installing "$first"
    bash "$src/scripts/setup.sh" run >"$log-second.log" 2>&1 &
    second_pid=$!
    check 'the second set-up waits its turn' wait_until 30 grep -q 'waits its turn' "$log-second.log"
    check "and leaves the first one's policy-rc.d while it installs" \
        eval '! installing "$first" || test -e "$policy"'
    wait "$first"
    check "the first set-up ended (status $?)" test $? -eq 0
    wait "$second_pid"
    check "then the second (status $?)" test $? -eq 0
    check "the second removed no policy of the first" test "$(grep -c 'removing' "$log-second.log")" = 0
    check "xdg-utils installed" installed xdg-utils
    check "no policy-rc.d left" test ! -e "$policy"
    checks_done
    exit 0
fi
if [ "$own" = own ]; then
    printf '#!/bin/sh\n# this machine starts no daemon while it installs\nexit 101\n' >"$policy"
    chmod 755 "$policy"
fi
own_sum=$(policy_sum)
remove_xdg_utils
check 'set-up has xdg-utils to install' bash -c '! dpkg -s xdg-utils >/dev/null 2>&1'

# Set-up in a process group of its own; once apt installs, the script alone
# is killed (apt and dpkg go on to the end, as when a terminal's shell is
# killed), and the group is waited for.
setsid bash "$src/scripts/setup.sh" run >"$log-killed.log" 2>&1 &
pid=$!
wait_installing "$pid"
killed=no
installing "$pid" && kill -KILL "$pid" && killed=yes
{ wait "$pid"; } 2>/dev/null
check "set-up was killed while apt installed (status $?)" test "$killed" = yes
group_gone() { ! pgrep -g "$pid" >/dev/null; }
WAIT_STEP=0.2 wait_until 600 group_gone || echo "apt, killed set-up's child, still runs after 600 s"
check "apt, killed set-up's child, installed xdg-utils" installed xdg-utils
if [ "$own" = own ]; then
    check "the machine's own policy-rc.d is as it was" test "$(policy_sum)" = "$own_sum"
else
    check "the killed set-up left its policy-rc.d" test -e "$policy"
    if [ "$second" = nothing ]; then
        "$policy" tonmira-test start
        check "which lets daemons start now that set-up has ended (status $?)" test $? -eq 0
        check "and removes itself" test ! -e "$policy"
    fi
fi

[ "$second" = nothing ] || remove_xdg_utils
bash "$src/scripts/setup.sh" run >"$log-again.log" 2>&1
check "set-up runs again (status $?)" test $? -eq 0
check "xdg-utils installed" installed xdg-utils
if [ "$own" = own ]; then
    check "the machine's own policy-rc.d is as it was" test "$(policy_sum)" = "$own_sum"
else
    check "no policy-rc.d left" test ! -e "$policy"
    [ "$second" = nothing ] ||
        check "set-up said it removed the one left behind" grep -q "^setup.sh: removing $policy" "$log-again.log"
fi
checks_done
