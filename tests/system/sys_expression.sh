#!/usr/bin/env bash
# Expression heard at the audio server, through the built-in synthesizer:
# with --hold pedal a key let go while the space bar holds the pedal still
# sounds, far above the same key let go without it; a held key dragged up
# sounds higher.
. "$(dirname "$0")/../harness/lib.sh"
start_tonmira expression "$TONMIRA_BIN" --hold pedal || exit 1

# tap NAME [PEDAL]: I (C4) down for 0.3 s, recorded for 2.5 s; with PEDAL
# the space bar is down from before the key until the recording ends.
tap() {
    record_start "$ARTIFACTS/$1.raw"
    [ $# -gt 1 ] && { xdotool keydown space; sleep 0.1; }
    xdotool keydown i; sleep 0.3; xdotool keyup i
    sleep 2
    [ $# -gt 1 ] && xdotool keyup space
    record_stop
}
tap pedal-up
without=$(measure level 0.8 1.0)
tap pedal-down pedal
with=$(measure level 0.8 1.0)
echo "0.5 to 1.5 s after the key's release: $with dBFS with the pedal down, $without without"
check 'the pedal sustains a released note' num_at_least "$with" -60
check 'by at least 20 dB above the note without it' num_at_least "$(calc "$with - $without")" 20

# The mouse on middle C: 0.6 s at rest, then dragged 100 pixels up, which
# bends it all the way: a whole tone on a General MIDI synthesizer. (The
# sleeps here and in tap pace the gesture: the measures read fixed spans of
# the recording.)
read -r x y <<<"$(key_centre 13)"
move_to "$x" "$y"
record_start "$ARTIFACTS/bend.raw"
xdotool mousedown 1; sleep 0.6
for step in 20 40 60 80 100; do xdotool mousemove --window "$WID" "$x" "$((y - step))"; done
sleep 0.8
xdotool mouseup 1; sleep 0.5
record_stop
rest=$(measure pitch 0.1 0.4)
bent=$(measure pitch 0.9 0.4)
echo "middle C at rest $rest Hz, dragged up $bent Hz (want 261.63 and 293.66)"
check 'at rest it plays middle C' num_between "$rest" 256.4 266.9
check 'dragged up it sounds a whole tone higher' num_between "$bent" 287.8 299.5
check 'program still running' kill -0 "$TONMIRA_PID"
finish
