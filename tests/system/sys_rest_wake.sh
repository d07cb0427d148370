#!/usr/bin/env bash
# After more than the rest time of silence the program's stream rests (the
# server and a sound card may rest too); the next key wakes it and sounds at
# once, at its own pitch.
. "$(dirname "$0")/../harness/lib.sh"
start_tonmira rest-wake || exit 1
check 'the program plays to the server' wait_tonmira_stream

xdotool key --delay 100 i
# Ten seconds of silence, then the stream rests.
check 'the stream rests after ten seconds of silence' wait_rests
sleep 1

record_start "$ARTIFACTS/rest-wake.raw"
recorded=$ARTIFACTS/rest-wake.raw
# What the recorder has when the key goes down is where the press lies in
# the recording (an upper bound on key to sound: the recorder's own delay
# is in it).
at=$(calc "$(stat -c %s "$recorded") / 2 / 48000")
xdotool keydown i; sleep 0.8; xdotool keyup i
record_stop
heard=$(measure onset)
f=$(measure pitch 0.15 0.4)
took=$(calc "($heard - $at) * 1000")
echo "after the rest: key pressed $at s into the recording, first sound at $heard s ($took ms), $f Hz"
check 'the key after the rest sounds within 150 ms' num_between "$took" -20 150
check 'and it is middle C' num_between "$f" 256.4 266.9
finish
