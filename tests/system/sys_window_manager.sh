#!/usr/bin/env bash
# Under a real window manager (openbox): the window offers neither maximise
# nor resize and keeps its size when asked to, and losing the focus to
# another program's window while a key is held stops the note.
. "$(dirname "$0")/lib.sh"
: "${ENDINGS_HOST:?}"
openbox --sm-disable >"$ARTIFACTS/openbox.log" 2>&1 &
started+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

JOURNAL="$ARTIFACTS/window-manager.journal"
TONMIRA_JOURNAL="$JOURNAL" "$ENDINGS_HOST" >"$ARTIFACTS/window-manager.log" 2>&1 &
started+=($!)
WID=$(wait_visible '^Velquor Tonmira$')
[ -n "$WID" ] || { echo "the window did not appear"; exit 1; }
sleep 0.5
actions=$(xprop -id "$WID" _NET_WM_ALLOWED_ACTIONS)
echo "$actions"
check 'the window manager manages it' grep -q '_NET_WM_ACTION_CLOSE' <<<"$actions"
check 'no maximise among the allowed actions' bash -c "! grep -q 'MAXIMIZE' <<<'$actions'"
check 'no resize among the allowed actions' bash -c "! grep -q '_NET_WM_ACTION_RESIZE' <<<'$actions'"
check 'it can be minimised' grep -q '_NET_WM_ACTION_MINIMIZE' <<<"$actions"

wmctrl -i -r "$WID" -b add,maximized_vert,maximized_horz; sleep 0.3
wmctrl -i -r "$WID" -e 0,-1,-1,900,600; sleep 0.3
xdotool windowsize "$WID" 800 500; sleep 0.3
size=$(xwininfo -id "$WID" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
echo "after maximise and resize requests: $size"
check 'it keeps 545 x 181' test "$size" = 545x181

# Another program's window beside it; hold I in ours, then click the other.
xlogo -geometry 200x200+800+100 >/dev/null 2>&1 &
started+=($!)
other=$(wait_visible '^xlogo$')
check 'the other window appears' test -n "$other"
xdotool windowactivate --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID"
sleep 0.3
xdotool keydown i; sleep 0.5
before=$(grep -c '^off 60$' "$JOURNAL")
xdotool mousemove 900 200 click 1; sleep 0.5
after=$(grep -c '^off 60$' "$JOURNAL")
active=$(xdotool getactivewindow 2>/dev/null)
xdotool keyup i; sleep 0.2
echo "note-ons $(grep -c '^on 60$' "$JOURNAL"); note-offs of middle C before the click $before, after it $after; active window $active (ours $WID, other $other)"
check 'the note sounded' test "$(grep -c '^on 60$' "$JOURNAL")" -eq 1
check 'the click gave the other window the focus' test "$active" = "$other"
check 'the focus loss stopped the note' test "$before" -eq 0 -a "$after" -eq 1
finish
