#!/usr/bin/env bash
# A device slow to wake: after the rest, the key that wakes the stream finds
# the audio server unable to give a buffer for a while (held still here with
# SIGSTOP from just before the key, as a Bluetooth or HDMI sink is while it
# wakes). The key sounds
# when the stream runs, at its pitch; the output is not taken for lost and
# replaced; and the next key is on time again.
. "$(dirname "$0")/../harness/lib.sh"
start_tonmira slow-wake || exit 1
check 'the program plays to the server' wait_tonmira_stream
output=$(tonmira_output_id)
server=$(audio_server_pid)

for hold in 0.2 0.5 1.5; do
    xdotool key --delay 100 i
    check "the stream rests before the ${hold} s wake" wait_rests

    record_start "$ARTIFACTS/slow-wake-$hold.raw"
    kill -STOP "$server"
    xdotool keydown e
    sleep "$hold"                          # the server stands still
    kill -CONT "$server"
    # The key sounds once the stream runs, and is held a while longer.
    wait_until 5 sound_recorded
    sleep 1.2; xdotool keyup e
    released=$(calc "$(stat -c %s "$RECORDING") / 2 / 48000")
    # Its tail dies away before the next key.
    wait_until 5 recorded_quiet 0.3
    record_stop
    heard=$(measure onset)
    # Its pitch just before the release, once the server has caught up with
    # the time it stood still (a null sink then plays faster than the
    # program renders, with gaps that no device that wakes slowly would have).
    woke=$(measure pitch "$(calc "$released - 0.6 - $heard")" 0.3)
    # The next key, with the stream running: on time.
    record_start "$ARTIFACTS/slow-wake-$hold-next.raw"
    at=$(calc "$(stat -c %s "$RECORDING") / 2 / 48000")
    xdotool keydown i; sleep 0.8; xdotool keyup i
    record_stop
    took=$(calc "($(measure onset) - $at) * 1000")
    f=$(measure pitch 0.15 0.3)
    echo "held ${hold} s: the waking key first sounds at $heard s, $woke Hz; the next key $took ms after its press, $f Hz"
    check "the key that woke the stream (${hold} s) sounds at its E" num_between "$woke" 161.6 168.1
    check "the output is the same after the ${hold} s wake" test "$(tonmira_output_id)" = "$output"
    check "the next key (${hold} s) sounds within 150 ms" num_between "$took" -20 150
    check "and it is middle C" num_between "$f" 256.4 266.9
done
finish
