#!/usr/bin/env bash
# The audio server the program plays to dies while a chord sounds and while
# keys are being played, and something that takes connections and never
# answers takes its place: the program keeps running and answering ("Hold
# Notes" toggles at once), and shows no box for notes. When a real server
# runs again, the built-in synthesizer finds it by itself; what was played
# meanwhile stays silent, and the next key sounds.
. "$(dirname "$0")/../harness/lib.sh"
: "${TONMIRA_PULSE_PID:?}" "${TONMIRA_PULSE_SERVER:?}"
browser_stub
start_tonmira server-dies || exit 1

xdotool keydown q keydown e keydown t   # a chord, held
sleep 0.5
kill -9 "$(audio_server_pid)"
if [ "$TONMIRA_AUDIO" = pipewire ]; then socket=$XDG_RUNTIME_DIR/pipewire-0; else socket=$PULSE_RUNTIME_PATH/native; fi
rm -f "$socket"
python3 -c '
import os, socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(64)
taken = []
while True:
    taken.append(s.accept()[0])   # and never a word
' "$socket" &
silent=$!
started+=("$silent")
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
click_at $(centre_of LOGO)               # the logo: the event loop still answers
wait_opened
check 'the window still answers clicks' test -s "$OPENED"
sleep 2.1                                # pacing: past any pause between tries of a new output
# A key (the synth may look for a new output now), then "Hold Notes".
read -r x y <<<"$(key_centre 13)"
hold_answers 'with a server that never answers, a key and then' 1500 'a key and "Hold Notes" answer at once' "$x" "$y"
kill "$silent"; wait "$silent" 2>/dev/null
rm -f "$socket"

check 'the audio server runs again' restart_audio_server
next_key_after_server server-back 'the program plays to the new server by itself'
finish
