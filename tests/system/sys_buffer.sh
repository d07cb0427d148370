#!/usr/bin/env bash
# The built-in synthesizer's buffer: without --buffer the automatic one,
# with it the one chosen, as the audio server sees the program's stream
# (PipeWire: the latency its node asks for; PulseAudio: the sound it keeps
# queued for it, and the latency the stream sets its sink to: one period,
# not a request's length); and a key sounds at its pitch with each. On
# PipeWire, a program that stalls steps back to 256 frames, and the stream
# that replaces its stream after the server's loss keeps that; a graph at
# 44.1 kHz is asked for the same power of two.
. "$(dirname "$0")/../harness/lib.sh"

# What the server holds for the program's stream: PipeWire's node.latency
# ("128/48000"), or PulseAudio's buffer in ms (the median of five looks).
stream_buffer() {
    if [ "$TONMIRA_AUDIO" = pipewire ]; then
        pw-dump 2>/dev/null | python3 -c '
import json, sys
print(" ".join(o["info"]["props"].get("node.latency", "none") for o in json.load(sys.stdin)
      if o.get("type") == "PipeWire:Interface:Node" and o.get("info", {}).get("props", {}).get("node.name") == "tonmira"))'
    else
        for _ in 1 2 3 4 5; do
            pactl list sink-inputs 2>/dev/null | awk '/Buffer Latency:/ { b = $3 } /application.name = "Tonmira"/ { print b / 1000 }'
            sleep 0.2
        done | sort -n | sed -n 3p
    fi
}

# The latency PulseAudio's sink is configured to, in ms.
sink_latency() {
    pactl list sinks 2>/dev/null | awk '/Latency: .* configured/ { print $5 / 1000; exit }'
}

# option; PipeWire's node.latency (the automatic one steps back to 256
# frames where this machine misses cycles); PulseAudio's buffer, least and
# most ms; its sink's configured latency, least and most ms (the automatic
# buffer grows by periods where this machine runs it dry, half of them the
# sink's)
while IFS=';' read -r option latency least most sinkLeast sinkMost; do
    wrapper="$ARTIFACTS/tonmira-buffer"
    printf '#!/bin/sh\nexec "%s" %s "$@"\n' "$TONMIRA_BIN" "$option" >"$wrapper"
    chmod +x "$wrapper"
    start_tonmira "buffer${option// /}" "$wrapper" || exit 1
    check "${option:-no option}: the program plays to the server" wait_tonmira_stream
    record_start "$ARTIFACTS/buffer${option// /}.raw"
    xdotool keydown i
    wait_until 2 sound_recorded
    buffer=$(stream_buffer)
    [ "$TONMIRA_AUDIO" = pipewire ] || sink=$(sink_latency)
    sleep 0.4; xdotool keyup i
    record_stop
    f=$(measure pitch 0.1 0.3)
    echo "${option:-no option}: the stream's buffer $buffer; middle C at $f Hz"
    if [ "$TONMIRA_AUDIO" = pipewire ]; then
        check "${option:-no option}: the node asks for $latency" grep -qxE "$latency" <<<"$buffer"
    else
        check "${option:-no option}: the server keeps $least to $most ms for it" num_between "$buffer" "$least" "$most"
        echo "${option:-no option}: the sink's configured latency $sink ms"
        check "${option:-no option}: the sink runs $sinkLeast to $sinkMost ms behind" \
            num_between "$sink" "$sinkLeast" "$sinkMost"
    fi
    check "${option:-no option}: a key sounds, middle C" num_between "$f" 256.4 266.9
    stop_started
done <<'TABLE'
;(128|256)/48000;0;12;2.6;5.4
--buffer 64;64/48000;0;6;1.3;1.4
--buffer 256;256/48000;5;15;5.3;5.4
--buffer=512;512/48000;12;30;10.6;10.7
TABLE

if [ "$TONMIRA_AUDIO" = pipewire ]; then
    buffer_is() { [ "$(stream_buffer)" = "$1" ]; }
    start_tonmira step-back || exit 1
    check "the program plays to the server" wait_tonmira_stream
    xdotool keydown i
    # Stopped for a fifth of a second, the program misses cycles.
    kill -STOP "$TONMIRA_PID"; sleep 0.2; kill -CONT "$TONMIRA_PID"
    WAIT_STEP=0.1 wait_until 5 buffer_is 256/48000
    buffer=$(stream_buffer)
    echo "after the program stalled: the stream's buffer $buffer"
    check "the program stalled: its stream steps back to 256 frames" test "$buffer" = 256/48000
    kill -9 "$(audio_server_pid)"
    check 'the audio server runs again' restart_audio_server
    check "the program plays to the new server" wait_tonmira_stream
    buffer=$(stream_buffer)
    echo "the stream that replaced it: its buffer $buffer"
    check "the stream that replaces it keeps the 256 frames" test "$buffer" = 256/48000

    # 128 frames at 48 kHz would be 117 at 44.1 kHz, which the graph rounds
    # down to 64.
    pw-metadata -n settings 0 clock.force-rate 44100 >/dev/null
    WAIT_STEP=0.1 wait_until 5 eval '[[ "$(stream_buffer)" == */44100 ]]'
    buffer=$(stream_buffer)
    pw-metadata -n settings 0 clock.force-rate 0 >/dev/null
    echo "a graph at 44.1 kHz: the stream's buffer $buffer"
    check "a graph at 44.1 kHz: the node asks for 128 frames at its rate (256 stepped back)" \
        grep -qxE '(128|256)/44100' <<<"$buffer"
    xdotool keyup i
    stop_started
fi
finish
