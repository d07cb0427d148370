#!/usr/bin/env bash
# Choosing an organ by clicking its entry changes the sound: a held note
# keeps its level where the piano's decays.
. "$(dirname "$0")/../harness/lib.sh"
start_tonmira instrument || exit 1

# hold_note NAME: holds p13 for 2.5 s and prints the level drop from 0.3 s to 2.2 s.
hold_note() {
    read -r x y <<<"$(key_centre 13)"
    move_to "$x" "$y"
    record_start "$ARTIFACTS/$1.raw"
    xdotool mousedown 1; sleep 2.5; xdotool mouseup 1; sleep 0.5
    record_stop
    awk -v a="$(measure level 0.3 0.2)" -v b="$(measure level 2.2 0.2)" 'BEGIN { printf "%.1f\n", a - b }'
}

piano=$(hold_note piano)
# Scroll the list down by wheel (three entries a notch) so that the organs
# show, then click the second row: entry 20, "Church Organ".
move_to $(centre_of INSTRUMENTS)
for _ in 1 2 3 4 5 6; do xdotool click 5; sleep 0.05; done
click_at $(instrument_row 1)
screenshot "$ARTIFACTS/organ-chosen.png"
organ=$(hold_note organ)
echo "level lost by a held note over 1.9 s: piano $piano dB, organ $organ dB"
check 'the piano decays while held' num_at_least "$piano" 6
check 'the organ keeps its level' num_between "$organ" -3 3
finish
