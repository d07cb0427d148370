#!/usr/bin/env bash
# Real-time scheduling the desktop way. The program runs as an ordinary user
# (no rtprio limit, so the kernel refuses it SCHED_FIFO) with its own
# PulseAudio, on a private system bus that has a real RTKit daemon and a
# real polkit daemon, the latter with a rule that lets this user have real
# time (a desktop grants it to the active session's user). The thread that
# feeds the audio server must end up real-time through RTKit; without RTKit
# the program plays on as it is. The limit RTKit asks for (RLIMIT_RTTIME,
# which the user cannot raise again) stays the program's: a browser started
# from the logo gets the user's own. Needs root (daemons, another user; exit
# 77 without). Runs in a PID namespace of its own: the daemons end with the
# test, however it ends.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../harness/procs.sh"
. "$here/../harness/xdisplay.sh"
. "$here/../harness/layout.sh"
. "$here/../harness/checks.sh"
: "${TONMIRA_BIN:?}" "${ARTIFACTS:?}"
[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: RTKit's and polkit's daemons need root"; exit 77; }
test_user
export TEST_USER TEST_UID TEST_GID
own_pid_namespace "$0" "$@"
[ -x /usr/libexec/rtkit-daemon ] && [ -x /usr/lib/polkit-1/polkitd ] || { echo "rtkit or polkitd is not installed"; exit 1; }
mkdir -p "$ARTIFACTS"
test_user
user=$TEST_USER uid=$TEST_UID gid=$TEST_GID

user_workdir realtime
mkdir -p "$work/rules" "$work/users"
# The user cannot read the build tree of root's checkout: copies it can run.
copy_programs "$work/bin" "$TONMIRA_BIN" "$here/../harness/pulse.sh"
chown -R "$uid:$gid" "${work:?}/run" "${work:?}/home" "${work:?}/bin"
# The bus and polkit know the user by name, in mount namespaces of their own.
test_passwd "$work/users"
# (A command, not a function: started in the background, its process id is
# the daemon's own, not that of a shell around it.)
named=(unshare --mount --propagation private sh -c "mount --bind '$work/users/passwd' /etc/passwd &&
        mount --bind '$work/users/group' /etc/group && exec \"\$0\" \"\$@\"")
pids=()
cleanup() { stop_pids "${pids[@]}"; rm -rf "$work"; }
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The private system bus: only root, the user and the daemons' own users may
# connect, and only the daemons may own their names, so that no one else
# can stand in for polkit or RTKit.
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <deny user="*"/>
    <allow user="root"/>
    <allow user="$user"/>
    <allow user="rtkit"/>
    <allow user="polkitd"/>
    <deny own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
  </policy>
  <policy user="root">
    <allow own="org.freedesktop.RealtimeKit1"/>
    <allow own="org.freedesktop.PolicyKit1"/>
  </policy>
  <policy user="rtkit"><allow own="org.freedesktop.RealtimeKit1"/></policy>
  <policy user="polkitd"><allow own="org.freedesktop.PolicyKit1"/></policy>
</busconfig>
CONF
"${named[@]}" dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile >"$ARTIFACTS/realtime-bus.log" 2>&1 &
pids+=($!)
wait_until 5 test -S "$work/system_bus_socket" || { echo "the system bus did not start"; cat "$ARTIFACTS/realtime-bus.log"; exit 1; }
chmod 666 "$work/system_bus_socket"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus_socket"

# polkit with the rule, in a mount namespace of its own: the machine's own
# rules directory is left as it is, and the user has a name there alone.
cat >"$work/rules/60-tonmira-test.rules" <<RULE
polkit.addRule(function(action, subject) {
    if (action.id.indexOf("org.freedesktop.RealtimeKit1.") == 0 && subject.user == "$user")
        return polkit.Result.YES;
});
RULE
"${named[@]}" sh -c "mount --bind '$work/rules' /etc/polkit-1/rules.d && exec /usr/lib/polkit-1/polkitd --no-debug" \
    >"$ARTIFACTS/realtime-polkit.log" 2>&1 &
pids+=($!)
on_bus() { busctl --augment-creds=no --system status "$1" >/dev/null 2>&1; }
wait_until 5 on_bus org.freedesktop.PolicyKit1 || { echo "polkit did not start"; cat "$ARTIFACTS/realtime-polkit.log"; exit 1; }
# RTKit limits its own resources (no file may grow): its log goes through a pipe.
start_rtkit() {
    /usr/libexec/rtkit-daemon --stderr 2>&1 | cat >>"$ARTIFACTS/realtime-rtkit.log" &
    pids+=($!)
    wait_until 5 on_bus org.freedesktop.RealtimeKit1 || { echo "RTKit did not start"; cat "$ARTIFACTS/realtime-rtkit.log"; exit 1; }
    RTKIT=$(busctl --augment-creds=no --system status org.freedesktop.RealtimeKit1 2>/dev/null | sed -n 's/^PID=//p')
    pids+=($RTKIT)
}
: >"$ARTIFACTS/realtime-rtkit.log"
start_rtkit

as_user=(setpriv --reuid "$uid" --regid "$gid" --clear-groups env -i PATH=/usr/bin:/bin
         HOME="$work/home" XDG_RUNTIME_DIR="$work/run" PULSE_RUNTIME_PATH="$work/run/pulse"
         TONMIRA_SESSION_DIR="$work/home" DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS")
"${as_user[@]}" "$work/bin/pulse.sh" &
pids+=($!)
wait_until 10 "${as_user[@]}" pactl info >/dev/null 2>&1 || { echo "PulseAudio did not start"; exit 1; }

check 'the user may not ask the kernel for real time' test "$("${as_user[@]}" sh -c 'ulimit -r')" = 0
other=(setpriv --reuid nobody --regid nogroup --clear-groups)
check 'no other user reaches the bus' bash -c "! ${other[*]} busctl --address='$DBUS_SYSTEM_BUS_ADDRESS' list >/dev/null 2>&1"
check 'the user cannot take RTKit'"'"'s name' bash -c "! ${as_user[*]} dbus-send --system --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.RequestName string:org.freedesktop.RealtimeKit1 uint32:0 >/dev/null 2>&1"

# Each thread of a process that runs real-time, as "tid policy priority"
# (policy 1 FIFO, 2 RR; the fields after the command name in stat).
realtime_threads() {
    local t
    for t in /proc/"$1"/task/*; do
        awk -v tid="${t##*/}" '{ sub(/^.*\) /, ""); if ($39 == 1 || $39 == 2) print tid, $39, $38 }' "$t/stat" 2>/dev/null
    done
}
run_program() { # NAME: the program, offscreen, its stream playing from the start
    "${as_user[@]}" env QT_QPA_PLATFORM=offscreen "$work/bin/tonmira" >"$ARTIFACTS/realtime-program-$1.log" 2>&1 &
    PROG=$!
    pids+=($PROG)
}

run_program rtkit
rt=
wait_until 10 eval 'rt=$(realtime_threads "$PROG"); [ -n "$rt" ]'
echo "real-time threads of the program (tid policy priority): ${rt:-none}"
check 'the audio thread runs real-time, round-robin, at priority 4' test "$(echo "$rt" | awk '{print $2, $3}')" = "2 4"
check 'RTKit made it so' grep -q "Successfully made thread ${rt%% *} of process $PROG " "$ARTIFACTS/realtime-rtkit.log"
kill "$PROG"; wait "$PROG" 2>/dev/null

# On an X server, with a browser that writes down its limit: the logo.
start_xvfb "$ARTIFACTS/realtime-xvfb.log" -screen 0 1024x768x24 || exit 1
pids+=("$XVFB_PID")
display=${XVFB_DISPLAY#:}
rttime() { grep '^Max realtime timeout' "/proc/$1/limits" | tr -s ' '; }
printf '#!/bin/sh
grep "^Max realtime timeout" /proc/$$/limits | tr -s " " >"%s.part"
mv "%s.part" "%s"
' \
    "$work/home/opened" "$work/home/opened" "$work/home/opened" >"$work/home/browser"
chmod 755 "$work/home/browser"
own=$("${as_user[@]}" sh -c 'grep "^Max realtime timeout" /proc/self/limits | tr -s " "')
"${as_user[@]}" env DISPLAY=":$display" BROWSER="$work/home/browser" "$work/bin/tonmira" \
    >"$ARTIFACTS/realtime-program-logo.log" 2>&1 &
PROG=$!
pids+=($PROG)
check 'on the X server too a thread of the program runs real-time' \
    wait_until 10 eval '[ -n "$(realtime_threads "$PROG")" ]'
lowered=$(rttime "$PROG")
window=$(DISPLAY=":$display" wait_visible '^Velquor Tonmira$')
if [ -n "$window" ]; then
    DISPLAY=":$display" xdotool mousemove --window "$window" $(centre_of LOGO) click 1
fi
wait_until 10 test -s "$work/home/opened"   # else the browser's check below fails
echo "RLIMIT_RTTIME: the user's \"$own\", the program's \"$lowered\", the browser's \"$(cat "$work/home/opened" 2>/dev/null)\""
check 'the program lowered its own RLIMIT_RTTIME for RTKit' test -n "$lowered" -a "$lowered" != "$own"
check 'the browser started from the logo has the user'"'"'s own' test "$(cat "$work/home/opened" 2>/dev/null)" = "$own"
kill "$PROG"; wait "$PROG" 2>/dev/null

kill "$RTKIT" 2>/dev/null
wait_until 5 pid_gone "$RTKIT" || { echo "RTKit did not end"; exit 1; }
run_program no-rtkit
sleep 2
check 'without RTKit the program runs on' kill -0 "$PROG"
check 'and no thread of it is real-time' test -z "$(realtime_threads "$PROG")"
kill "$PROG"; wait "$PROG" 2>/dev/null
checks_done
