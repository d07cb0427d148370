#!/usr/bin/env bash
# Boots the VM with a sound card, the kernel's loopback card (snd-aloop, one
# playback stream as most hardware has: whoever holds it holds the card), and
# runs tests/vm/sys_sound_card.sh there in a session with an X server and no
# audio server. JACK is JACK 2 (jackd2): where this machine has another, its
# packages are fetched into the VM's cache and unpacked in the guest only,
# over its throwaway copy of this machine's root.
#   tests/vm/vm_sound_card.sh [PATH...]   (pipewire pulseaudio alsa jack; all by default)
set -u
here=$(cd "$(dirname "$0")" && pwd)
: "${TONMIRA_VM_CACHE:=${ARTIFACTS:-/tmp}/vm-cache}"
export TONMIRA_VM_CACHE
export TONMIRA_JACK_DEBS=
if ! jackd --version 2>/dev/null | grep -q jackdmp; then
    TONMIRA_JACK_DEBS=$TONMIRA_VM_CACHE/jackd2
    if ! ls "$TONMIRA_JACK_DEBS"/jackd2_*.deb >/dev/null 2>&1; then
        rm -rf "$TONMIRA_JACK_DEBS"; mkdir -p "$TONMIRA_JACK_DEBS"
        (cd "$TONMIRA_JACK_DEBS" && apt-get download jackd2 libjack-jackd2-0 libzita-alsa-pcmi0 libzita-resampler1 >/dev/null 2>&1) ||
            { echo "vm_sound_card: could not fetch jackd2's packages (apt-get download)"; exit 1; }
    fi
fi
export SOUND_PATHS="$*"
export TONMIRA_VM_MODULES="${TONMIRA_VM_MODULES:-} snd-aloop:pcm_substreams=1"
export TONMIRA_VM_PASS="${TONMIRA_VM_PASS:-TONMIRA_BIN SOUNDCHECK} TONMIRA_JACK_DEBS SOUND_PATHS"
# TONMIRA_CARD_SCRIPT: another script to run there (bench/card.sh's).
exec "$here/run_vm.sh" "$here/../harness/session.sh" --no-audio bash "${TONMIRA_CARD_SCRIPT:-$here/sys_sound_card.sh}"
