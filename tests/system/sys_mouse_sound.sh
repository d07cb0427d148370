#!/usr/bin/env bash
# Clicking keys plays the right pitch through the built-in synthesizer into
# the audio server, and the sound stops after the release.
. "$(dirname "$0")/../harness/lib.sh"
start_tonmira mouse || exit 1

# play NAME PANEL RADIO EXPECTED_HZ: hold the key for 1 s, record 2.5 s.
play() {
    local name=$1 panel=$2 radio=$3 hz=$4
    click_at $(octave_button "$radio")
    read -r x y <<<"$(key_centre "$panel")"
    move_to "$x" "$y"
    record_start "$ARTIFACTS/$name.raw"
    xdotool mousedown 1; sleep 1; xdotool mouseup 1; sleep 1.5
    record_stop
    local f held after
    f=$(measure pitch 0.15 0.5)
    held=$(measure level 0.5 0.2)
    after=$(measure level 2.0 0.3)
    echo "$name: fundamental $f Hz (want $hz), level while held $held dBFS, 1 s after release $after dBFS"
    check "$name pitch within 2 %" num_between "$f" "$(awk -v h="$hz" 'BEGIN{print h*0.98}')" "$(awk -v h="$hz" 'BEGIN{print h*1.02}')"
    check "$name falls by 20 dB within 1.5 s of the release" num_at_least "$(awk -v a="$held" -v b="$after" 'BEGIN{print a-b}')" 20
}
play middle-c 13 2 261.63
play octave-up 13 3 523.25
play lowest 1 1 65.41
check 'program still running' kill -0 "$TONMIRA_PID"
finish
