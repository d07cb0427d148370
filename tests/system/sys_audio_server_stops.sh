#!/usr/bin/env bash
# The audio server the program plays to stops (SIGSTOP) while the program
# plays: the window stays responsive ("Hold Notes" toggles at once, "Stop All
# Notes" and the logo answer), shows no box, and when the server continues
# (SIGCONT) sound comes back: what was played meanwhile stays silent (a tap
# that asked for the output the server then answers too), and the next key
# sounds.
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

# A key tapped as it asks for a new output, whose try the server answers
# when it continues, a second later: nobody plays that tap then. Each try
# leaves a connection in the stopped server's backlog; it gives up after two
# seconds (the program closes that connection), and a key half a second
# after that asks for the next at once.
if [ "$TONMIRA_AUDIO" = pipewire ]; then socket=$XDG_RUNTIME_DIR/pipewire-0; else socket=$PULSE_RUNTIME_PATH/native; fi
backlog() { ss -xlnH | awk -v s="$socket" '$5 == s { print $3 }'; }
sockets() { find "/proc/$TONMIRA_PID/fd" -lname 'socket:*' | wc -l; }
tried=$(backlog)
if wait_until 5 eval '[ "$(backlog)" -gt "$tried" ]'; then
    trying=$(sockets)
    wait_until 5 eval '[ "$(sockets)" -lt "$trying" ]' || echo "the try did not give up in 5 s"
    sleep 0.6                              # the program's half second between tries at a key
    tried=$(backlog)
    xdotool key --delay 100 w
    wait_until 0.5 eval '[ "$(backlog)" -gt "$tried" ]' && echo "the tap asked for an output at once"
    sleep 1                                # pacing: the server continues halfway through that try
else
    echo "no try at an output seen in 5 s"
fi

kill -CONT "$server"
next_key_after_server server-continues 'the program plays to the server again'
finish
