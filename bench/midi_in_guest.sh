#!/usr/bin/env bash
# Inside the VM, in a test session (bench/midi_in.sh boots it): controller
# to sound through Tonmira's built-in synthesizer, its own computer key to
# sound, then FluidSynth's command line at its defaults with the same
# SoundFont on the same virtual raw MIDI port; a row each, MIDI_IN_ROUNDS
# rounds of them (3 by default), in turn, so that the machine's own drift
# falls on all three alike.
. "$(dirname "$0")/../tests/harness/lib.sh"
. "$(dirname "$0")/../tests/harness/seqlib.sh"
: "${BENCH_MIDI_IN:?}"
presses=${MIDI_IN_PRESSES:-30}
rounds=${MIDI_IN_ROUNDS:-3}
soundfont=/usr/share/sounds/sf2/default-GM.sf2
client_port() { awk -v name="\"$1\"" '/^Client/ && index($0, name) { sub(/^Client +/, ""); sub(/ .*/, ""); print $0 ":0" }' /proc/asound/seq/clients; }
port=$(client_port "Virtual Raw MIDI 0-0")
echo "bench: controller $port, SoundFont $(readlink -f "$soundfont"), $(grep -c ^processor /proc/cpuinfo) cores"
# warm_up: a first note, so that the synth has its stream and SoundFont up
# before the first press is timed; then a second for its tail to die away,
# the pace of the bench's own presses (pacing: the bench's listener takes
# the first sound after each press).
warm_up() { amidi -p hw:0,0 -S '90 30 40'; sleep 0.3; amidi -p hw:0,0 -S '80 30 00'; sleep 1; }
# MIDI_IN_OPTIONS: more of the program's options (--buffer 64), in its rows' names.
options=${MIDI_IN_OPTIONS:-}
printf '#!/bin/sh\nexec "%s" --output built-in %s\n' "$TONMIRA_BIN" "$options" >"$TONMIRA_SESSION_DIR/built-in"
chmod +x "$TONMIRA_SESSION_DIR/built-in"
echo
echo "| from (ms) | round | presses heard | median | p10 | p90 | max | at the sequencer's clients: median |"
echo "|---|---|---|---|---|---|---|---|"
for round in $(seq "$rounds"); do
    start_tonmira "built-in-$round" "$TONMIRA_SESSION_DIR/built-in" || exit 1
    warm_up
    wait_tonmira_stream || echo "bench: the program's stream did not come"
    "$BENCH_MIDI_IN" "Tonmira${options:+ $options}: the controller (virmidi) to sound | $round" "$presses" --rawmidi hw:0,0 "$port" 2>>"$ARTIFACTS/bench.log"
    "$BENCH_MIDI_IN" "Tonmira${options:+ $options}: its computer key (XTest) to sound | $round" "$presses" --key 24 2>>"$ARTIFACTS/bench.log"
    stop_program
    # FluidSynth's command line at its defaults (-i -s: no shell, so that it
    # stays without a terminal), connected to the same port.
    fluidsynth -a pulseaudio -m alsa_seq -i -s -o midi.alsa_seq.id=bench "$soundfont" >"$ARTIFACTS/fluidsynth-$round.log" 2>&1 &
    fluid_pid=$!
    started+=("$fluid_pid")
    wait_until 60 grep -q '"FLUID Synth (bench)"' /proc/asound/seq/clients ||
        { echo "bench: FluidSynth did not come up (running: $(kill -0 $fluid_pid 2>/dev/null && echo yes || echo no))";
          sed 's/^/bench: /' "$ARTIFACTS/fluidsynth-$round.log" /proc/asound/seq/clients; }
    aconnect "$port" "$(client_port "FLUID Synth (bench)")"
    warm_up
    "$BENCH_MIDI_IN" "FluidSynth -a pulseaudio -m alsa_seq: the controller to sound | $round" "$presses" --rawmidi hw:0,0 "$port" 2>>"$ARTIFACTS/bench.log"
    kill "$fluid_pid"; wait "$fluid_pid" 2>/dev/null
    wait_until 10 eval '! grep -q "\"FLUID Synth (bench)\"" /proc/asound/seq/clients'
done
stop_started
