#!/usr/bin/env bash
# The audio server the program plays to stops (SIGSTOP) while the program
# plays: the window stays responsive ("Hold Notes" toggles at once, "Stop All
# Notes" and the logo answer), shows no box, and when the server continues
# (SIGCONT) sound comes back: what was played meanwhile stays silent, and
# the next key sounds.
. "$(dirname "$0")/lib.sh"
: "${TONMIRA_PULSE_PID:?}"
browser_stub
start_tonmira server-stops || exit 1

unchecked=$(hold_box)
xdotool keydown q keydown e keydown t; sleep 0.5
server=$(audio_server_pid)
kill -STOP "$server"
sleep 0.5                                  # long past any buffer the server had
xdotool keyup q keyup e keyup t
for i in $(seq 20); do                     # keep playing: every note reaches the synth
    xdotool key --delay 5 w r y
    read -r x y <<<"$(key_centre $((1 + i % 37)))"
    click_at "$x" "$y"
done

start=$(date +%s%N)
click_at 200 42                            # "Hold Notes"
checked=$(hold_box)
took=$(( ($(date +%s%N) - start) / 1000000 ))
echo "with the server stopped: \"Hold Notes\" shown checked after $took ms"
check '"Hold Notes" toggles at once with the server stopped' test "$checked" != "$unchecked" -a "$took" -lt 1000
click_at 200 42
start=$(date +%s%N)
click_at 232 21                            # "Stop All Notes"
click_at 92 33                             # the logo
wait_opened
took=$(( ($(date +%s%N) - start) / 1000000 ))
echo "\"Stop All Notes\", then the logo's page opened, $took ms after the click"
check '"Stop All Notes" returns and the window answers' test -s "$OPENED" -a "$took" -lt 2000
check 'the program still runs' kill -0 "$TONMIRA_PID"
check 'no box' test -z "$(visible_now '^Error$')"

kill -CONT "$server"
# The recorder runs before the program's stream is back, so that a burst of
# what was played meanwhile would be in the recording.
from=$(now_s)
record_start "$ARTIFACTS/server-continues.raw"
check 'the program plays to the server again' wait_tonmira_stream
sleep 1
pressed=$(now_s)
xdotool keydown i; sleep 0.8; xdotool keyup i; sleep 0.3
record_stop
at=$(calc "$pressed - $from")
heard=$(measure onset)
f=$(measure pitch 0.15 0.4)
echo "after the server continued: the key pressed $at s into the recording, first sound at $heard s, $f Hz"
# The recorder may start up to half a second after it is asked to.
check 'silence until the next key' num_at_least "$heard" "$(calc "$at - 0.5")"
check 'then that key at once' num_between "$heard" 0 "$(calc "$at + 0.3")"
check 'and it is middle C' num_between "$f" 256.4 266.9
finish
