#!/usr/bin/env bash
# Key to sound at a sound card: builds the benchmarks (as scripts/bench.sh
# does, in build-bench) and boots the VM of tests/vm/vm_sound_card.sh, with
# the kernel's loopback card, to run bench/card_guest.sh there: a table of
# the four paths (PipeWire, PulseAudio, ALSA with no server, JACK).
#   bash bench/card.sh [PATH...]      (CARD_PRESSES=30, CARD_HELD=20, CARD_REST="20 120" and
#                                     CARD_LIKES="hardware vm" by default)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ "${CARD_NO_BUILD:-0}" != 1 ]; then
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTONMIRA_BENCH=ON >/dev/null
    cmake --build build-bench -j"$(nproc)" --target tonmira bench_card >/dev/null
fi
export TONMIRA_BIN=$root/build-bench/tonmira SOUNDCHECK=/bin/true BENCH_CARD=$root/build-bench/bench/bench_card
export CARD_PRESSES=${CARD_PRESSES:-30} CARD_HELD=${CARD_HELD:-20} CARD_REST=${CARD_REST-20 120} CARD_LIKES=${CARD_LIKES:-hardware vm}
export ARTIFACTS=${ARTIFACTS:-$root/build-bench/card}
export TONMIRA_VM_CACHE=${TONMIRA_VM_CACHE:-$root/build-bench/vm-cache}
export TONMIRA_VM_TIMEOUT=${TONMIRA_VM_TIMEOUT:-1500}
export TONMIRA_VM_PASS="TONMIRA_BIN SOUNDCHECK BENCH_CARD CARD_PRESSES CARD_HELD CARD_REST CARD_LIKES"
export TONMIRA_CARD_SCRIPT=$root/bench/card_guest.sh
tests/vm/vm_sound_card.sh "$@" | grep -E '^\|'
