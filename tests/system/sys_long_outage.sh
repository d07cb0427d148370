#!/usr/bin/env bash
# The audio server is gone for longer than half a minute with no key played,
# so the program looks for it only every fifteen seconds. It comes back just
# after one such look, and a key is played: that key asks for the output at
# once, and sounds within two seconds, at its pitch.
. "$(dirname "$0")/../harness/lib.sh"
: "${TONMIRA_PULSE_PID:?}" "${TONMIRA_PULSE_SERVER:?}"
start_tonmira long-outage || exit 1
check 'the program plays to the server' wait_tonmira_stream
xdotool key --delay 100 i

kill -9 "$TONMIRA_PULSE_PID"
socket=$PULSE_RUNTIME_PATH/native
rm -f "$socket"
# In the server's place, a socket that notes each connection and closes it:
# when the program looks for a server.
looks=$ARTIFACTS/long-outage-looks
: >"$looks"
python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(16)
while True:
    c = s.accept()[0]
    with open(sys.argv[2], "a") as f:
        print("%.3f" % time.time(), file=f)
    c.close()
' "$socket" "$looks" &
standin=$!
started+=("$standin")

# The server starts again beside the stand-in, its socket elsewhere, and
# takes the stand-in's place just after one of the program's looks: so the
# key comes within half a second of a look that found no server, however
# quick the machine, and asks for the output all the same.
beside=$TONMIRA_SESSION_DIR/pulse-beside
mkdir -m 700 -p "$beside"
PULSE_RUNTIME_PATH=$beside setpriv --pdeathsig KILL "$TONMIRA_PULSE_SERVER" >/dev/null 2>&1 &
TONMIRA_PULSE_PID=$!
started+=($!)
PULSE_RUNTIME_PATH=$beside wait_pulse && PULSE_RUNTIME_PATH=$beside wait_until 10 null_sink_there
check 'the server runs again beside the stand-in' eval 'PULSE_RUNTIME_PATH=$beside pactl set-default-sink tonmira_null'

sleep 31                                   # half a minute with no key
PULSE_RUNTIME_PATH=$beside record_start "$ARTIFACTS/long-outage.raw"
idle_since=$(now_s)
looked_again() { awk -v t="$idle_since" '$1 > t { found = 1 } END { exit !found }' "$looks"; }
check 'the program still looks for a server after half a minute' wait_until 20 looked_again
kill "$standin"
mv -f "$beside/native" "$socket"
echo "looks for a server at: $(tr '\n' ' ' <"$looks"); the server in its place $(calc "$(now_s) - $(tail -n 1 "$looks")") s after the last"
wait "$standin" 2>/dev/null
check 'the server is back' pulse_answers

at=$(calc "$(stat -c %s "$RECORDING") / 2 / 48000")
xdotool keydown i
wait_until 2.6 sound_recorded
sleep 0.5; xdotool keyup i                 # long enough to know its pitch
record_stop
heard=$(measure onset)
took=none
[ "$heard" = none ] || took=$(calc "$heard - $at")
f=$(measure pitch 0.15 0.3)
echo "the key after the server came back: from the press to its first sound $took s (none: no sound at all), $f Hz"
check 'the key sounds within 2 s' num_between "$took" -0.02 2
check 'and it is middle C' num_between "$f" 256.4 266.9
finish
