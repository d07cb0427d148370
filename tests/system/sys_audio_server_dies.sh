#!/usr/bin/env bash
# The audio server dies while a chord sounds and while keys are being played:
# the program keeps running and answering, and shows no box for notes. When
# a server runs again, the built-in synthesizer finds it and sounds again.
. "$(dirname "$0")/lib.sh"
: "${TONMIRA_PULSE_PID:?}" "${TONMIRA_PULSE_SERVER:?}"
browser_stub
start_tonmira server-dies || exit 1

xdotool keydown q keydown e keydown t   # a chord, held
sleep 0.5
kill -9 "$TONMIRA_PULSE_PID"
sleep 0.3
xdotool keyup q keyup e keyup t
for i in $(seq 40); do                   # keep playing, keys and mouse
    xdotool key --delay 5 w r y
    read -r x y <<<"$(key_centre $((1 + i % 37)))"
    click_at "$x" "$y"
done
xdotool keydown space key i keyup space
sleep 0.5

check 'the program still runs' kill -0 "$TONMIRA_PID"
box=$(visible_now '^Error$')
check 'no box for notes' test -z "$box"
click_at 92 33                           # the logo: the event loop still answers
wait_opened
check 'the window still answers clicks' test -s "$OPENED"

"$TONMIRA_PULSE_SERVER" >/dev/null 2>&1 &
started+=($!)
wait_pulse
record_start "$ARTIFACTS/server-back.raw"
# The first notes may find the old output gone; the synth tries a new one
# at most every two seconds.
for _ in 1 2 3 4; do xdotool key --delay 200 i; sleep 2.2; done
record_stop
heard=$(measure onset)
echo "after the server came back: first sound at $heard s of the recording"
check 'sound comes back with the server' test "$heard" != none
finish
