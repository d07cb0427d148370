#!/usr/bin/env bash
# Inside the VM, in a test session (bench/midi_in.sh boots it): controller
# to sound through Tonmira's built-in synthesizer, its own computer key to
# sound, then FluidSynth's command line at its defaults with the same
# SoundFont on the same virtual raw MIDI port. A row each.
. "$(dirname "$0")/../tests/system/lib/lib.sh"
. "$(dirname "$0")/../tests/vm/seqlib.sh"
: "${BENCH_MIDI_IN:?}"
presses=${MIDI_IN_PRESSES:-30}
soundfont=/usr/share/sounds/sf2/default-GM.sf2
port=$(awk '/^Client/ && /"Virtual Raw MIDI 0-0"/ { sub(/^Client +/, ""); sub(/ .*/, ""); print $0 ":0" }' /proc/asound/seq/clients)
echo "bench: controller $port, SoundFont $(readlink -f "$soundfont")"
echo
echo "| from (ms) | presses heard | median | p10 | p90 | max | at the sequencer's clients: median |"
echo "|---|---|---|---|---|---|---|"
printf '#!/bin/sh\nexec "%s" --output built-in\n' "$TONMIRA_BIN" >"$TONMIRA_SESSION_DIR/built-in"
chmod +x "$TONMIRA_SESSION_DIR/built-in"
start_tonmira built-in "$TONMIRA_SESSION_DIR/built-in" || exit 1
# Its stream up before the first press counts.
amidi -p hw:0,0 -S '90 45 40'; sleep 0.3; amidi -p hw:0,0 -S '80 45 00'
wait_tonmira_stream || echo "bench: the program's stream did not come"
sleep 1
"$BENCH_MIDI_IN" "Tonmira: the controller (virmidi) to sound" "$presses" --rawmidi hw:0,0 "$port" 2>>"$ARTIFACTS/bench.log"
"$BENCH_MIDI_IN" "Tonmira: its computer key (XTest) to sound" "$presses" --key 24 2>>"$ARTIFACTS/bench.log"
stop_program
# FluidSynth's command line at its defaults (-i -s: no shell, so that it
# stays without a terminal), connected to the same port.
fluidsynth -a pulseaudio -m alsa_seq -i -s -o midi.alsa_seq.id=bench "$soundfont" >"$ARTIFACTS/fluidsynth.log" 2>&1 &
started+=($!)
fluid_pid=$!
wait_until 60 grep -q '"FLUID Synth (bench)"' /proc/asound/seq/clients ||
    { echo "bench: FluidSynth did not come up (running: $(kill -0 $fluid_pid 2>/dev/null && echo yes || echo no))";
      sed 's/^/bench: /' "$ARTIFACTS/fluidsynth.log" /proc/asound/seq/clients; }
fluid=$(awk '/^Client/ && /"FLUID Synth \(bench\)"/ { sub(/^Client +/, ""); sub(/ .*/, ""); print $0 ":0" }' /proc/asound/seq/clients)
aconnect "$port" "$fluid"
amidi -p hw:0,0 -S '90 45 40'; sleep 0.3; amidi -p hw:0,0 -S '80 45 00'
sleep 1
"$BENCH_MIDI_IN" "FluidSynth -a pulseaudio -m alsa_seq: the controller to sound" "$presses" --rawmidi hw:0,0 "$port" 2>>"$ARTIFACTS/bench.log"
stop_started
