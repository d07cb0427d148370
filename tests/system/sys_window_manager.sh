#!/usr/bin/env bash
# Under a real window manager (openbox, or with TONMIRA_WM=mutter GNOME's on
# X11): the window offers neither maximise nor resize and keeps its size
# when asked to, and losing the focus to another program's window while a
# key is held, by the computer's keyboard or by the mouse, stops the note.
. "$(dirname "$0")/../harness/lib.sh"
: "${ENDINGS_HOST:?}"
wm=${TONMIRA_WM:-openbox}
case "$wm" in
openbox)
    openbox --sm-disable >"$ARTIFACTS/openbox.log" 2>&1 &
    started+=($!) ;;
mutter)
    # GNOME 50's mutter runs on Wayland alone (sys_gnome tests it there).
    mutter --help 2>&1 | grep -qE -- '^ +--x11( |$)' ||
        { echo "SKIPPED: $(mutter --version 2>/dev/null | head -n 1) has no X11 mode"; exit 77; }
    # Mutter wants a session bus of its own and settings it cannot keep.
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" \
        >"$ARTIFACTS/mutter-x11-bus.log" 2>&1 &
    started+=($!)
    wait_until 5 test -S "$XDG_RUNTIME_DIR/bus" || { echo "the session bus did not start"; exit 1; }
    DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus" GSETTINGS_BACKEND=memory \
        mutter --x11 --replace --sm-disable >"$ARTIFACTS/mutter-x11.log" 2>&1 &
    started+=($!) ;;
*) echo "no window manager \"$wm\""; exit 1 ;;
esac
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until 10 wm_running || { echo "$wm did not start"; exit 1; }

JOURNAL="$ARTIFACTS/window-manager-$wm.journal"
TONMIRA_JOURNAL="$JOURNAL" "$ENDINGS_HOST" >"$ARTIFACTS/window-manager-$wm.log" 2>&1 &
started+=($!)
WID=$(wait_visible '^Velquor Tonmira$')
[ -n "$WID" ] || { echo "the window did not appear"; exit 1; }
managed() { xprop -id "$WID" _NET_WM_ALLOWED_ACTIONS 2>/dev/null | grep -q '_NET_WM_ACTION_CLOSE'; }
wait_until 5 managed
actions=$(xprop -id "$WID" _NET_WM_ALLOWED_ACTIONS)
echo "$actions"
check 'the window manager manages it' grep -q '_NET_WM_ACTION_CLOSE' <<<"$actions"
check 'no maximise among the allowed actions' bash -c "! grep -q 'MAXIMIZE' <<<'$actions'"
check 'no resize among the allowed actions' bash -c "! grep -q '_NET_WM_ACTION_RESIZE' <<<'$actions'"
check 'it can be minimised' grep -q '_NET_WM_ACTION_MINIMIZE' <<<"$actions"

# The window manager takes requests in order: once the move that follows
# them is done, the maximise and resize requests have had their answer.
position() { xwininfo -id "$WID" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x "," y }'; }
placed=$(position)
wmctrl -i -r "$WID" -b add,maximized_vert,maximized_horz
wmctrl -i -r "$WID" -e 0,-1,-1,900,600
xdotool windowsize "$WID" 800 500
wmctrl -i -r "$WID" -e 0,123,77,-1,-1
moved() { [ "$(position)" != "$placed" ]; }
wait_until 5 moved || echo "the window manager did not move the window"
size=$(xwininfo -id "$WID" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
echo "after maximise and resize requests: $size"
check 'it keeps 545 x 181' test "$size" = 545x181

# Another program's window beside it; hold I in ours, then click the other.
xlogo -geometry 200x200+800+100 >/dev/null 2>&1 &
started+=($!)
other=$(wait_visible '^xlogo$')
[ -n "$other" ] || { echo "xlogo did not appear: no other window to click"; exit 1; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
xdotool windowactivate --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID"
wait_until 3 active_is "$WID"
count() { grep -c "^$1\$" "$JOURNAL"; }
has() { [ "$(count "$1")" -ge 1 ]; }
xdotool keydown i
wait_until 3 has 'on 60'
before=$(count 'off 60')
xdotool mousemove 900 200 click 1
wait_until 3 has 'off 60'
wait_until 3 active_is "$other"
after=$(count 'off 60')
active=$(xdotool getactivewindow 2>/dev/null)
xdotool keyup i
echo "note-ons $(count 'on 60'); note-offs of middle C before the click $before, after it $after; active window $active (ours $WID, other $other)"
check 'the note sounded' test "$(count 'on 60')" -eq 1
check 'the click gave the other window the focus' test "$active" = "$other"
check 'the focus loss stopped the note' test "$before" -eq 0 -a "$after" -eq 1

# The mouse holds p13 down and drags outside the window and back: the note
# sounds on; another window taking the focus meanwhile stops it, and the
# button's release, which still comes to the window, sends nothing more.
xdotool windowactivate --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID"
wait_until 3 active_is "$WID"
: >"$JOURNAL"
read -r kx ky < <(key_centre 13)
move_to "$kx" "$ky"
xdotool mousedown 1
wait_until 3 has 'on 60'
xdotool mousemove 900 200
xdotool mousemove --window "$WID" "$kx" "$ky"
# A key of the computer's keyboard after the drag: once its note is in, the
# window has taken the pointer's leaving and coming back (the server hands
# them over in order).
xdotool key q
wait_until 3 has 'off 48'
dragged=$(count 'off 60')
xdotool windowactivate "$other"
wait_until 3 has 'off 60'
wait_until 3 active_is "$other"
lost=$(count 'off 60')
xdotool mouseup 1
sleep 0.3   # a note-off for the release would come meanwhile
echo "mouse on p13: note-ons $(count 'on 60'); note-offs after the drag $dragged, after the focus loss $lost, after the release $(count 'off 60')"
check 'a drag outside the window and back keeps the note' test "$(count 'on 60')" -eq 1 -a "$dragged" -eq 0
check 'the focus loss stopped the note the mouse held' test "$lost" -eq 1
check 'and the late release sent nothing more' test "$(count 'off 60')" -eq 1
finish
