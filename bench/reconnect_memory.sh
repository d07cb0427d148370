#!/usr/bin/env bash
# The built-in synthesizer's memory while its audio server is killed and
# started again under it: resident and anonymous memory (kB) once it plays
# at the start, then after each of RECONNECT_KILLS (default 5) kills of the
# server, each followed by a restart, the stream's return and a key played.
# Run inside a test session, on PipeWire or PulseAudio:
#   tests/harness/session.sh --pipewire bench/reconnect_memory.sh
# Prints one table row per stage; the figures are for reading.
. "$(dirname "$0")/../tests/harness/lib.sh"
kills=${RECONNECT_KILLS:-5}
start_tonmira reconnect-memory || exit 1
row() {
    printf '| %s | %s | %s |\n' "$1" "$(awk '/^VmRSS/ {print $2}' "/proc/$TONMIRA_PID/status")" \
        "$(awk '/^Anonymous/ {print $2}' "/proc/$TONMIRA_PID/smaps_rollup")"
}
play() { xdotool keydown i; sleep 0.5; xdotool keyup i; sleep 3.5; }
wait_tonmira_stream || echo "the stream did not appear" >&2
play
echo "| stage | resident kB | anonymous kB |"
echo "|---|---|---|"
row start
for k in $(seq "$kills"); do
    kill -9 "$(audio_server_pid)"
    sleep 2.5
    restart_audio_server >/dev/null || echo "the server did not start again" >&2
    wait_tonmira_stream || echo "the stream did not return after kill $k" >&2
    play
    row "after kill $k"
done 2> >(grep -v Killed >&2)
finish >/dev/null
