#!/usr/bin/env bash
# Controller to sound beside FluidSynth's command line and beside the
# program's own key to sound, in one boot of the VM (a kernel sequencer with
# virtual raw MIDI devices as the controller) in a test session with
# PulseAudio and its null sink: bench/midi_in_guest.sh there, on the build in
# BUILD (default build, configured with -DTONMIRA_BENCH=ON).
#   bash bench/midi_in.sh [BUILD]      (MIDI_IN_PRESSES=30 and MIDI_IN_ROUNDS=3 by default;
#                                       MIDI_IN_OPTIONS: more of the program's options)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
export TONMIRA_BIN=$build/tonmira SOUNDCHECK=$build/tests/soundcheck BENCH_MIDI_IN=$build/bench/bench_midi_in
export MIDI_IN_PRESSES=${MIDI_IN_PRESSES:-30} MIDI_IN_ROUNDS=${MIDI_IN_ROUNDS:-3}
export ARTIFACTS=${ARTIFACTS:-/tmp/tonmira-midi-in}
export TONMIRA_VM_CACHE=${TONMIRA_VM_CACHE:-$build/tests/artifacts/vm-cache}
export TONMIRA_VM_TIMEOUT=${TONMIRA_VM_TIMEOUT:-900}
export MIDI_IN_OPTIONS=${MIDI_IN_OPTIONS:-}
export TONMIRA_VM_PASS="TONMIRA_BIN SOUNDCHECK BENCH_MIDI_IN MIDI_IN_PRESSES MIDI_IN_ROUNDS MIDI_IN_OPTIONS"
cd "$here/.."
tests/vm/run_vm.sh tests/harness/session.sh bash bench/midi_in_guest.sh | grep -E '^\||^bench:'
