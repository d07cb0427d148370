#!/usr/bin/env bash
# A native Wayland session: sway headless with its own PulseAudio, both run,
# like the program, as an unprivileged user (sway refuses root). Keys come
# from a typing tool that brings its own keymap without positions (wtype) and
# from keyboards of our own with real German and French layouts
# (wl_keyboard), the pointer from our own virtual pointer (wl_pointer). The
# window must be Qt's native Wayland window, floating at 545 x 181; I plays
# middle C once while held 3 s; the space bar holds; keys play by position
# on every layout and keyboard; a click on p13 sounds; another window taking
# the focus stops a held note; the compositor going away leaves no note on
# (the program's guardian turns it off) and ends the program with status 1; on Qt 6.6 and later, with
# QT_WAYLAND_RECONNECT, the program plays on under a sway started again.
# Needs root to run as another user (exit 77 without).
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../harness/procs.sh"
. "$here/../harness/layout.sh"
: "${TONMIRA_BIN:?}" "${ENDINGS_HOST:?}" "${WL_POINTER:?}" "${WL_KEYBOARD:?}" "${SOUNDCHECK:?}" "${ARTIFACTS:?}"
desktop_test sway "$@"
user=$TEST_USER

user_workdir wayland
mkdir -p "$work/home/.config/sway"
printf 'output HEADLESS-1 resolution 1024x768\n' >"$work/home/.config/sway/config"
# The user cannot read the build tree of root's checkout: copies it can run.
copy_programs "$work/bin" "$TONMIRA_BIN" "$ENDINGS_HOST" "$WL_POINTER" "$WL_KEYBOARD" "$here/../harness/pulse.sh"
. "$(dirname "$0")/../harness/checks.sh"
desktop_cleanup_more() { exec {keys_in}>&- {ptr_in}>&- {kbd_in}>&- 2>/dev/null; }
desktop_session
as_user+=(WAYLAND_DISPLAY=wayland-1 PULSE_RUNTIME_PATH="$work/run/pulse" TONMIRA_SESSION_DIR="$work")

# start_sway LOG: sway at wayland-1; sets SWAY (its pid) and ipc.
start_sway() {
    rm -f "$work/run/wayland-1" "$work/run/wayland-1.lock"
    "${as_user[@]}" env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$work/home/.config/sway/config" >"$1" 2>&1 &
    SWAY=$!
    pids+=($SWAY)
    ipc="$work/run/sway-ipc.$uid.$SWAY.sock"
    wait_until 10 test -S "$work/run/wayland-1" -a -S "$ipc" || { echo "sway did not start"; cat "$1"; return 1; }
}
start_sway "$ARTIFACTS/sway.log" || exit 1
sway_window() { "${as_user[@]}" swaymsg -s "$ipc" -t get_tree -r | python3 "$here/clients/sway_window.py" "$1"; }
wait_window() { local pattern=$1; wait_until 10 eval 'WIN=$(sway_window "$pattern"); [ -n "$WIN" ]'; }

"${as_user[@]}" "$work/bin/pulse.sh" &
pids+=($!)
wait_until 10 "${as_user[@]}" pactl info >/dev/null 2>&1 || { echo "PulseAudio did not start"; exit 1; }

# A keyboard and a pointer that stay on the seat for the whole test: a
# keyboard that goes takes the seat's keyboard with it.
mkfifo "$work/keys" "$work/pointer" "$work/keyboards"
chown "$uid:$gid" "$work/keys" "$work/pointer" "$work/keyboards"
"${as_user[@]}" wtype - <"$work/keys" >"$work/keys.out" 2>&1 &
pids+=($!)
"${as_user[@]}" "$work/bin/wl_pointer" 1024 768 <"$work/pointer" >"$work/pointer.out" 2>&1 &
pids+=($!)
"${as_user[@]}" "$work/bin/wl_keyboard" <"$work/keyboards" >"$work/keyboards.out" 2>&1 &
pids+=($!)
exec {keys_in}>"$work/keys" {ptr_in}>"$work/pointer" {kbd_in}>"$work/keyboards"
# ask FD ANSWERS LINE...: one line to our pointer or keyboards, answered
# "ok" in ANSWERS once the compositor has had it.
answered() { test "$(wc -l <"$1")" -gt "$2"; }
ask() {
    local fd=$1 answers=$2 before; shift 2
    before=$(wc -l <"$answers")
    echo "$*" >&"$fd"
    wait_until 5 answered "$answers" "$before" || { echo "no answer to \"$*\""; cat "$answers"; return 1; }
    tail -n 1 "$answers" | grep -q '^ok$' || { tail -n 1 "$answers"; return 1; }
}
pointer() { ask "$ptr_in" "$work/pointer.out" "$@"; }
kbd() { ask "$kbd_in" "$work/keyboards.out" "$@"; }
pointer_ready() { grep -q '^ready$' "$work/pointer.out"; }
wait_until 5 pointer_ready || { echo "wl_pointer did not start"; cat "$work/pointer.out"; exit 1; }
# A German keyboard with evdev's key codes, and a French one numbered its own way.
kbd keyboard de de && kbd keyboard fr fr reversed || exit 1
type_hold() { "${as_user[@]}" wtype -P "$1" -s "$2" -p "$1"; }

# --- the real program: native window, its size, a click that sounds -------
"${as_user[@]}" env QT_QPA_PLATFORM=wayland "$work/bin/tonmira" >"$ARTIFACTS/wayland-tonmira.log" 2>&1 &
prog=$!
pids+=($prog)
wait_window '^Velquor Tonmira$' || { echo "the window did not appear"; exit 1; }
read -r shell placement x y w h focus _ <<<"$WIN"
echo "window: $WIN"
check 'a native Wayland window (xdg-shell, not XWayland)' test "$shell" = xdg_shell
check 'floating at 545 x 181' test "$placement $w x $h" = "floating 545 x 181"
shot="$ARTIFACTS/wayland.png"
"${as_user[@]}" grim - >"$shot" 2>/dev/null
pixel() { /usr/bin/convert "$shot" -format "%[pixel:p{$1,$2}]" info:; }
is_colour() { case "$1" in "srgb($2)" | "$3") return 0 ;; esac; return 1; }
strip=$(pixel $((x + 290)) $((y + 58))); key=$(pixel $((x + 20)) $((y + 170)))
echo "on the screen: strip $strip, key $key"
check 'the compositor shows the blue strip' is_colour "$strip" 0,0,255 blue
check 'and a white key below it' is_colour "$key" 255,255,255 white

raw="$ARTIFACTS/wayland-click.raw"
"${as_user[@]}" parec --device=tonmira_null.monitor --format=s16le --rate=48000 --channels=1 --latency-msec=20 >"$raw" 2>/dev/null &
rec=$!
pids+=($rec)
wait_until 2 test -s "$raw"   # recording; then a lead-in of silence
sleep 0.3
read -r kx ky <<<"$(key_centre 13)"
pointer move $((x + kx)) $((y + ky))   # p13
pointer down; sleep 1; pointer up; sleep 0.5
kill "$rec"; wait "$rec" 2>/dev/null
f=$("$SOUNDCHECK" "$raw" pitch 0.15 0.5)
echo "click on p13: $f Hz (want 261.6)"
check 'a click on p13 sounds middle C' awk -v f="$f" 'BEGIN { exit !(f != "none" && f > 256.4 && f < 266.9) }'
# What the window's own surface is (sway's "geometry"), whatever room the
# compositor gives it.
"${as_user[@]}" swaymsg -s "$ipc" 'resize set 900 600' >/dev/null; sleep 0.3
resized=$(sway_window '^Velquor Tonmira$' | awk '{ print $8 }')
"${as_user[@]}" swaymsg -s "$ipc" 'fullscreen enable' >/dev/null; sleep 0.3
full=$(sway_window '^Velquor Tonmira$' | awk '{ print $8 }')
"${as_user[@]}" swaymsg -s "$ipc" 'fullscreen disable' >/dev/null; sleep 0.3
echo "surface after a resize to 900 x 600: $resized; full screen: $full"
check 'the surface stays 545 x 181 when resized and made full screen' test "$resized $full" = "545x181 545x181"
kill "$prog"; wait "$prog" 2>/dev/null
check 'the window goes with the program' wait_until 5 eval '[ -z "$(sway_window "^Velquor Tonmira\$")" ]'

# --- keys, through the recording device's journal --------------------------
journal="$work/journal"
: >"$journal"; chown "$uid" "$journal"
"${as_user[@]}" env QT_QPA_PLATFORM=wayland TONMIRA_JOURNAL="$journal" "$work/bin/endings_host" >"$ARTIFACTS/wayland-host.log" 2>&1 &
host=$!
pids+=($host)
wait_window '^Velquor Tonmira$' || { echo "the host window did not appear"; exit 1; }
count() { grep -c "^$1\$" "$journal"; }
has() { test "$(count "$1")" -ge "${2:-1}"; }
focused() { [ "$(sway_window "$1" | awk '{ print $7 }')" = focused ]; }
wait_until 5 focused '^Velquor Tonmira$' || echo "the host window did not get the focus"

type_hold i 3000 &
typist=$!
sleep 2.5   # the key is held this long
held_on=$(count 'on 60'); held_off=$(count 'off 60')
wait "$typist"
wait_until 2 has 'off 60'
echo "I held 3 s: while held $held_on on, $held_off off; after the release $(count 'on 60') on, $(count 'off 60') off"
check 'I plays middle C once while held 3 s' test "$held_on $held_off" = "1 0"
check 'and stops it at its release' test "$(count 'on 60') $(count 'off 60')" = "1 1"

: >"$journal"
"${as_user[@]}" wtype -P space -s 300 -P c -s 200 -p c -s 300 -p space
has_offs() { test "$(grep -c '^off' "$journal")" -ge 97; }
wait_until 3 has_offs
offs=$(grep -c '^off' "$journal")
# The key's own release sends nothing under the hold: the note-offs are the
# stop-all's 97 alone.
echo "space held over the key C (note 62): $(count 'on 62') on, $offs note-offs in all"
check 'the space bar holds the note past its key, then stops all' test "$(count 'on 62') $offs" = "1 97"

: >"$journal"
type_hold i 2500 &
typist=$!
wait_until 2 has 'on 60'
"${as_user[@]}" env QT_QPA_PLATFORM=wayland TONMIRA_JOURNAL="$work/other.journal" "$work/bin/endings_host" >/dev/null 2>&1 &
other=$!
pids+=($other)
wait_until 3 has 'off 60'
still_held=$(kill -0 "$typist" 2>/dev/null && echo yes || echo no)
wait "$typist"
echo "another window took the focus while I was held: $(count 'on 60') on, $(count 'off 60') off, the key still held then: $still_held"
check 'another window taking the focus stops the held note' test "$(count 'on 60') $(count 'off 60') $still_held" = "1 1 yes"
kill "$other" "$host"; wait "$other" "$host" 2>/dev/null

# The full key map on both keyboards, the German one with evdev's key codes
# and the French one with its own: the same 37 places play the 37 notes
# upward on each.
"${as_user[@]}" env QT_QPA_PLATFORM=wayland TONMIRA_JOURNAL="$journal" "$work/bin/endings_host" --keymap full \
    >"$ARTIFACTS/wayland-full.log" 2>&1 &
host=$!
pids+=($host)
wait_window '^Velquor Tonmira$' && wait_until 5 focused '^Velquor Tonmira$' || echo "the full map's window did not get the focus"
full_places="AB01 AC02 AB02 AC03 AB03 AB04 AC05 AB05 AC06 AB06 AC07 AB07 AB08 AC09 AB09 AC10 AB10
             AD01 AE02 AD02 AE03 AD03 AE04 AD04 AD05 AE06 AD06 AE07 AD07 AD08 AE09 AD09 AE10 AD10 AE11 AD11 AD12"
upward=$(seq 48 84 | sed 's/.*/on & off &/' | tr '\n' ' ')
for layout in de fr; do
    : >"$journal"
    for place in $full_places; do
        kbd down "$layout" "$place" && kbd up "$layout" "$place" || break
    done
    wait_until 3 has 'off 84'
    played=$(grep -E '^(on|off) ' "$journal" | tr '\n' ' ')
    check "--keymap full on the $layout keyboard: the 37 places play the 37 notes upward" test "$played" = "$upward"
done
kill "$host"; wait "$host" 2>/dev/null

# From here on the toolkit says nothing (its warnings switched off): how the
# program ends must not hang on what it says.
"${as_user[@]}" env QT_QPA_PLATFORM=wayland QT_LOGGING_RULES='*.warning=false' TONMIRA_JOURNAL="$journal" \
    "$work/bin/endings_host" >"$ARTIFACTS/wayland-host2.log" 2>&1 &
host=$!
pids+=($host)
wait_window '^Velquor Tonmira$' && wait_until 5 focused '^Velquor Tonmira$' || echo "the second host window did not get the focus"

# The menu, a popup of the window's: the Menu key opens it over the keys;
# while it is open they play nothing; Escape closes it and they play again.
read -r _ _ x y _ <<<"$WIN"
under_menu() { "${as_user[@]}" grim -g "$((x + 20)),$((y + 80)) 150x60" - 2>/dev/null | sha1sum; }
bare=$(under_menu)
: >"$journal"
"${as_user[@]}" wtype -k Menu
check 'the Menu key opens the menu over the keys' wait_until 5 eval '[ "$(under_menu)" != "$bare" ]'
"${as_user[@]}" grim - >"$ARTIFACTS/wayland-menu.png" 2>/dev/null
"${as_user[@]}" wtype i -k Escape
wait_until 5 eval '[ "$(under_menu)" = "$bare" ]'
"${as_user[@]}" wtype i
wait_until 3 has 'off 60'
check 'a key typed while it is open plays nothing, and after Escape it plays' test "$(count 'on 60') $(count 'off 60')" = "1 1"


# one (A and Q, Z and W swapped) whose key codes are not evdev's, switched
# between: what decides is the key's place, as on a US keyboard.
: >"$journal"
for step in "de AB01" "fr AD01" "fr AD02" "de AD06"; do
    kbd down $step && kbd up $step || break
done
wait_until 3 has 'off 57'
played=$(grep -E '^(on|off) ' "$journal" | tr '\n' ' ')
echo "German Z place, French Q and W places, German Y place: $played"
check 'keys play by their place on either layout, the keyboard switched in between' \
    test "$played" = "on 59 off 59 on 48 off 48 on 50 off 50 on 57 off 57 "

# The compositor goes away under the program while a note sounds.
: >"$journal"
type_hold i 3000 &
typist=$!
wait_until 2 has 'on 60'
kill -9 "$SWAY"
wait_until 10 eval '! kill -0 "$host" 2>/dev/null'
wait "$host"; status=$?
wait "$typist" 2>/dev/null
# The program's guardian turns the note off once the program is gone.
wait_until 2 eval 'test "$(tail -n 1 "$journal")" = close'
echo "compositor gone: $(count 'on 60') on, $(count 'off 60') off, last line \"$(tail -n 1 "$journal")\", exit status $status"
check 'the compositor going away turns the sounding note off and closes the port' \
    test "$(count 'on 60') $(count 'off 60') $(tail -n 1 "$journal")" = "1 1 close"
check 'and the program ends with status 1' test "$status" = 1

# Qt 6.6 and later connect again to a compositor that comes back, where
# QT_WAYLAND_RECONNECT asks for it: the program plays on under a new sway.
# It is held still while sway is killed and started again, so that it finds
# the new one when it sees the old one gone.
if printf '%s\n' 6.6 "${TONMIRA_QT_VERSION:-0}" | sort -V -C; then
    # Each sway gets a keyboard that stays on its seat, as the first did.
    seat_keyboard() {
        local fifo="$work/keys.$SWAY"
        mkfifo "$fifo" && chown "$uid:$gid" "$fifo"
        "${as_user[@]}" wtype - <"$fifo" >/dev/null 2>&1 &
        pids+=($!)
        exec {seat_in}>"$fifo"
    }
    start_sway "$ARTIFACTS/sway2.log" && seat_keyboard || exit 1
    : >"$journal"
    "${as_user[@]}" env QT_QPA_PLATFORM=wayland QT_WAYLAND_RECONNECT=1 TONMIRA_JOURNAL="$journal" \
        "$work/bin/endings_host" >"$ARTIFACTS/wayland-reconnect.log" 2>&1 &
    host=$!
    pids+=($host)
    wait_window '^Velquor Tonmira$' && wait_until 5 focused '^Velquor Tonmira$' || echo "the reconnecting host window did not get the focus"
    type_hold i 3000 &
    typist=$!
    wait_until 2 has 'on 60'
    kill -STOP "$host"
    kill -9 "$SWAY"; wait "$SWAY" 2>/dev/null
    start_sway "$ARTIFACTS/sway3.log" && seat_keyboard || { kill -CONT "$host"; exit 1; }
    kill -CONT "$host"
    wait "$typist" 2>/dev/null
    wait_until 5 has 'off 60'
    echo "compositor restarted under the program: $(count 'on 60') on, $(count 'off 60') off"
    check 'the note sounding when the compositor went is turned off' test "$(count 'on 60') $(count 'off 60')" = "1 1"
    wait_window '^Velquor Tonmira$' && wait_until 5 focused '^Velquor Tonmira$'
    alive=$(kill -0 "$host" 2>/dev/null && echo running || echo ended)
    echo "under the new compositor: the program $alive, its window: ${WIN:-none}"
    check 'the program runs on, its window under the new compositor' test "$alive ${WIN:+shown}" = "running shown"
    # The toolkit takes a moment after its window is back before keys
    # reach it: I is typed until it plays (a key typed before may be lost).
    : >"$journal"
    plays() { "${as_user[@]}" wtype -P i -s 100 -p i; has 'on 60'; }
    wait_until 5 plays
    balanced() { test "$(count 'on 60')" = "$(count 'off 60')"; }
    wait_until 2 balanced
    echo "I typed under the new compositor: $(count 'on 60') on, $(count 'off 60') off"
    check 'and I plays middle C there, each note ended' eval 'has "on 60" && balanced'
    kill "$host"; wait "$host" 2>/dev/null
else
    echo "Qt ${TONMIRA_QT_VERSION:-?}: no connecting again to a compositor before Qt 6.6"
fi
checks_done
