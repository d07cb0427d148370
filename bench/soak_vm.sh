#!/usr/bin/env bash
# The soak of bench/soak.sh in the VM, in a test session with PulseAudio
# (--pipewire: PipeWire), on the build in BUILD (default build):
#   bench/soak_vm.sh [--pipewire] [SECONDS [BUILD]]
# SECONDS defaults to 1800; SOAK_AUDIO_EVERY, SOAK_SYNTH_EVERY,
# SOAK_HELD_EVERY, SOAK_OUTPUTS and SOAK_SEED pass through. What the synths
# got, the program's logs and the recordings are left in $ARTIFACTS/vm
# (default /tmp/tonmira-soak).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
session=()
[ "${1:-}" = --pipewire ] && { session=(--pipewire); shift; }
export SOAK_SECONDS=${1:-1800}
build=$(cd "${2:-build}" && pwd)
export TONMIRA_BIN=$build/tonmira SOUNDCHECK=$build/tests/soundcheck
export ARTIFACTS=${ARTIFACTS:-/tmp/tonmira-soak}
export TONMIRA_VM_CACHE=${TONMIRA_VM_CACHE:-$build/tests/artifacts/vm-cache}
export TONMIRA_VM_TIMEOUT=$((SOAK_SECONDS + 600))
export TONMIRA_VM_PASS="TONMIRA_BIN SOUNDCHECK SOAK_SECONDS"
for name in SOAK_AUDIO_EVERY SOAK_SYNTH_EVERY SOAK_HELD_EVERY SOAK_OUTPUTS SOAK_SEED; do
    [ -n "${!name:-}" ] && { export "$name"; TONMIRA_VM_PASS+=" $name"; }
done
cd "$here/.."
exec tests/vm/run_vm.sh tests/harness/session.sh "${session[@]}" bash bench/soak.sh
