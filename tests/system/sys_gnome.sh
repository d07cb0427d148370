#!/usr/bin/env bash
# GNOME's Wayland session: a real mutter (headless, one virtual monitor) with
# its own session bus and PipeWire, all run, like the program, as an
# unprivileged user. Keys, the pointer and the pictures of the screen go
# through mutter's own remote-desktop and screen-cast interfaces
# (mutter_remote.py). Mutter gives Qt no server-side decorations, so the
# window wears Qt's own title bar. The window must show at 545 x 181 and have
# the keyboard; a key and a click sound; maximising it (Super+Up, a double
# click on its title bar, the title bar's button) leaves it where and as it
# was; Alt+F4 ends the program with status 0.
# Needs root to run as another user (exit 77 without).
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../harness/procs.sh"
. "$here/../harness/layout.sh"
. "$here/../harness/session_bus.sh"
. "$here/../harness/sanitizer_env.sh"
: "${TONMIRA_BIN:?}" "${SOUNDCHECK:?}" "${ARTIFACTS:?}"
desktop_test mutter "$@"
require_tools mutter gst-launch-1.0 pipewire wireplumber pipewire-pulse dbus-daemon parec
started=$(date +%s%N)

user_workdir gnome
mkdir -m 700 "$work/run/pulse"
# The user cannot read the build tree or the scripts of root's checkout:
# copies it can run.
copy_programs "$work/bin" "$TONMIRA_BIN" "$here/clients/mutter_remote.py"
# The PipeWire scripts and the waits they source, placed as in the tree.
mkdir -p "$work/tests/harness"
cp "$here/../harness/pipewire.sh" "$here/../harness/pipewire_daemon.sh" "$here/../harness/wait.sh" "$work/tests/harness/"
sanitizer_env "$work"
. "$here/../harness/checks.sh"
desktop_cleanup_more() { [ -z "${remote_in:-}" ] || exec {remote_in}>&-; }
desktop_session
display=wayland-tonmira
as_user+=(PULSE_RUNTIME_PATH="$work/run/pulse" TONMIRA_SESSION_DIR="$work"
          DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/bus" GSETTINGS_BACKEND=memory)

# The session bus (session_bus.sh says why root runs it).
bus=$(start_session_bus "$work/run" "$uid" "$gid" "$ARTIFACTS/gnome-bus.log") ||
    { echo "the session bus did not start"; cat "$ARTIFACTS/gnome-bus.log"; exit 1; }
pids+=($bus)
# PipeWire (mutter casts the screen through it; the program plays to it),
# and pipewire-pulse for the recorder.
"${as_user[@]}" "$work/tests/harness/pipewire.sh" &
pids+=($!)
wait_until 10 test -S "$work/run/pipewire-0" -a -S "$work/run/bus" || { echo "PipeWire did not start"; exit 1; }
"${as_user[@]}" env XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" pipewire-pulse \
    >"$ARTIFACTS/gnome-pipewire-pulse.log" 2>&1 &
pids+=($!)
null_sink() { "${as_user[@]}" pactl list short sinks 2>/dev/null | grep -q tonmira_null; }
wait_until 10 null_sink ||
    { echo "the session's PipeWire did not start"; cat "$work/pipewire.log" "$ARTIFACTS/gnome-pipewire-pulse.log"; exit 1; }
# The only sink, which WirePlumber may not take as the default yet.
wait_until 5 "${as_user[@]}" pactl set-default-sink tonmira_null 2>/dev/null

"${as_user[@]}" mutter --wayland --headless --no-x11 --virtual-monitor 1280x800 --wayland-display="$display" \
    >"$ARTIFACTS/gnome-mutter.log" 2>&1 &
pids+=($!)
remote_ready() { grep -q '^ready' "$work/remote.out"; }
mutter_up() {
    [ -S "$work/run/$display" ] && "${as_user[@]}" gdbus call --session --dest org.freedesktop.DBus \
        --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner \
        org.gnome.Mutter.RemoteDesktop 2>/dev/null | grep -q true
}
wait_until 20 mutter_up || { echo "mutter did not start"; cat "$ARTIFACTS/gnome-mutter.log"; exit 1; }

mkfifo "$work/remote"
chown "$uid:$gid" "$work/remote"
"${as_user[@]}" python3 "$work/bin/mutter_remote.py" <"$work/remote" >"$work/remote.out" 2>&1 &
pids+=($!)
exec {remote_in}>"$work/remote"
wait_until 15 remote_ready || { echo "no remote-desktop session"; cat "$work/remote.out"; exit 1; }
read -r _ screen_w screen_h <"$work/remote.out"
echo "mutter $(mutter --version | head -n 1 | awk '{ print $2 }'), screen cast ${screen_w}x$screen_h"
# remote COMMAND...: one command to mutter, answered "ok" once it has it.
answered() { test "$(wc -l <"$work/remote.out")" -gt "$1"; }
remote() {
    local before
    before=$(wc -l <"$work/remote.out")
    echo "$*" >&"$remote_in"
    wait_until 20 answered "$before" || { echo "no answer to \"$*\""; return 1; }
    tail -n 1 "$work/remote.out" | grep -q '^ok$' || { tail -n 1 "$work/remote.out"; return 1; }
}
# Evdev key and button codes.
KEY_LEFTALT=56 KEY_F4=62 KEY_LEFTMETA=125 KEY_UP=103 KEY_DOWN=108 KEY_I=23
key_tap() { remote key "$1" down && remote key "$1" up; }
chord() { remote key "$1" down && key_tap "$2" && remote key "$1" up; }
# Sets WIN to the client area on the screen now ("X Y W H", or "none"); the
# picture stays in the artifacts as NAME.png.
window_now() {
    local raw="$work/shot.rgb"
    rm -f "$raw"
    remote shot "$raw" || { WIN=none; return 1; }
    WIN=$(python3 "$here/clients/cast_window.py" "$raw" "$screen_w" "$screen_h")
    /usr/bin/convert -size "${screen_w}x$screen_h" -depth 8 "rgb:$raw" "$ARTIFACTS/gnome-$1.png" 2>/dev/null
}
window_shown() { window_now "$1" && [ "$WIN" != none ]; }

# Mutter makes the session's keyboard and pointer at their first use, and
# what they send meanwhile may be lost: they are made before anything counts.
remote move $((screen_w - 20)) $((screen_h - 20)) && key_tap 42 || exit 1   # the left Shift
sleep 0.5

# --- the window, its size and the keyboard focus ---------------------------
"${as_user[@]}" env QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$display" ${SANITIZER_ENV[@]+"${SANITIZER_ENV[@]}"} \
    "$work/bin/tonmira" >"$ARTIFACTS/gnome-tonmira.log" 2>&1 &
prog=$!
pids+=($prog)
wait_until 20 window_shown shown || { echo "the window did not show"; exit 1; }
# The first frame may be the window still settling: until two agree.
settled() { local before=$WIN; window_now shown && [ "$WIN" = "$before" ]; }
wait_until 5 settled
read -r x y w h <<<"$WIN"
echo "the client area on the screen: $w x $h at $x,$y"
check 'the window shows at 545 x 181' test "$w x $h" = "545 x 181"
placed="$WIN"

# record RAW ACTION...: the null sink's monitor into RAW while ACTION runs:
# from once the recorder's first samples are in (then a lead-in of silence)
# until it has 0.3 s of what came after.
grown() { [ "$(stat -c %s "$1")" -ge "$2" ]; }
record() {
    local raw=$1 rec size; shift
    "${as_user[@]}" parec --device=tonmira_null.monitor --format=s16le --rate=48000 --channels=1 --latency-msec=20 \
        >"$raw" 2>/dev/null &
    rec=$!
    pids+=($rec)
    wait_until 2 test -s "$raw"
    sleep 0.3
    "$@"
    size=$(stat -c %s "$raw")
    wait_until 5 grown "$raw" $((size + 48000 * 2 * 3 / 10))
    kill "$rec"; wait "$rec" 2>/dev/null
}
# Held until it is heard (a first note may take a while: a sanitizer's build
# on a busy machine), and then long enough to know its pitch.
heard() { "$SOUNDCHECK" "$raw" onset >/dev/null; }
hold_key() { remote key "$1" down; wait_until 5 heard; sleep 0.7; remote key "$1" up; }
hold_button() { remote button down; wait_until 5 heard; sleep 0.7; remote button up; }

raw="$ARTIFACTS/gnome-key.raw"
record "$raw" hold_key $KEY_I
f=$("$SOUNDCHECK" "$raw" pitch 0.15 0.5)
echo "the key I: $f Hz (want 261.6)"
check 'the window has the keyboard: the key I sounds middle C' num_between "$f" 256.4 266.9

raw="$ARTIFACTS/gnome-click.raw"
read -r kx ky <<<"$(key_centre 17)"
remote move $((x + kx)) $((y + ky))   # p17, E above middle C
record "$raw" hold_button
f=$("$SOUNDCHECK" "$raw" pitch 0.15 0.5)
echo "a click on p17: $f Hz (want 329.6)"
check 'a click on p17 sounds its E' num_between "$f" 323.1 336.3

# --- maximising leaves the window as it was --------------------------------
# try_maximise NAME ACTION...: films the screen while ACTION runs and for a
# second after; sets SEEN to every place the client area took meanwhile.
try_maximise() {
    local name=$1; shift
    rm -f "$work/film.rgb"
    remote record "$work/film.rgb" || { SEEN=; return 1; }
    "$@"
    sleep 1   # what a maximise would do, it does within a second
    remote stop
    SEEN=$(python3 "$here/clients/cast_window.py" "$work/film.rgb" "$screen_w" "$screen_h" | sort -u | paste -sd ';')
    rm -f "$work/film.rgb"
    window_now "$name"
    echo "$name: the client area was at $SEEN"
}
super_up() { chord $KEY_LEFTMETA $KEY_UP; }
double_click() { remote button down && remote button up && remote button down && remote button up; }
click() { remote button down && remote button up; }
# After a check that failed, the window back where it was, for the next.
back_in_place() { window_now again && [ "$WIN" = "$placed" ]; }

try_maximise super-up super_up
check 'Super+Up leaves the window where and as it was' test "$SEEN" = "$placed"
[ "$WIN" = "$placed" ] || { chord $KEY_LEFTMETA $KEY_DOWN; wait_until 5 back_in_place; placed=$WIN; }

# Qt's title bar: 30 pixels high above the client area, 3 pixels of frame
# round the rest.
remote move $((x + 200)) $((y - 15))
try_maximise double-click double_click
check 'a double click on the title bar leaves it too' test "$SEEN" = "$placed"
[ "$WIN" = "$placed" ] || { double_click; wait_until 5 back_in_place; placed=$WIN; }

# Its maximise button, where it has one: second from the right, 18 pixels
# wide, 5 from the close button, which is 8 from the frame's right edge.
remote move $((x + 545 + 3 - 8 - 18 - 5 - 9)) $((y - 15))
try_maximise button click
check "the title bar's maximise button, if any, leaves it too" test "$SEEN" = "$placed"
[ "$WIN" = "$placed" ] || { click; wait_until 5 back_in_place; placed=$WIN; }

# --- Alt+F4 ends it ---------------------------------------------------------
remote move $((x + 400)) $((y + 100))
chord $KEY_LEFTALT $KEY_F4
# A sanitizer's build checks for leaks on the way out, which takes a while.
wait_until 30 eval '! kill -0 "$prog" 2>/dev/null'
if kill -0 "$prog" 2>/dev/null; then status=running; else wait "$prog"; status=$?; fi
echo "after Alt+F4: exit status $status"
check 'Alt+F4 ends the program with status 0' test "$status" = 0
echo "the test took $(( ($(date +%s%N) - started) / 1000000 )) ms"
checks_done
