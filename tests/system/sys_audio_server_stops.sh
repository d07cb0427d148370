#!/usr/bin/env bash
# The audio server the program plays to stops (SIGSTOP) while the program
# plays: the window stays responsive ("Hold Notes" toggles at once, "Stop All
# Notes" and the logo answer), shows no box, and when the server continues
# (SIGCONT) sound comes back: what was played meanwhile stays silent, and
# the next key sounds.
. "$(dirname "$0")/../harness/lib.sh"
: "${TONMIRA_PULSE_PID:?}"
browser_stub
start_tonmira server-stops || exit 1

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

hold_answers 'with the server stopped' 1000 '"Hold Notes" toggles at once with the server stopped'
start=$(date +%s%N)
click_at $(centre_of STOP_ALL)
click_at $(centre_of LOGO)
wait_opened
took=$(( ($(date +%s%N) - start) / 1000000 ))
echo "\"Stop All Notes\", then the logo's page opened, $took ms after the click"
check '"Stop All Notes" returns and the window answers' test -s "$OPENED" -a "$took" -lt 2000
check 'the program still runs' kill -0 "$TONMIRA_PID"
check 'no box' test -z "$(visible_now '^Error$')"

kill -CONT "$server"
next_key_after_server server-continues 'the program plays to the server again'
finish
