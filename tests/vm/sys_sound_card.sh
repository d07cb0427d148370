#!/usr/bin/env bash
# The built-in synthesizer on a real sound card (inside the VM, in a session
# with an X server and no audio server): the kernel's loopback card, paced by
# its own timer as hardware is, played on hw:Loopback,0 and heard on its
# capture side, hw:Loopback,1. On each path, as a user has it: the pitch of a
# key and of a chord, the server killed and started again under the program
# (on ALSA alone, the program itself, the device's only user) and the next
# key sounding, and an end while a key is held that leaves the card silent.
#   path         what plays the card
#   pipewire     PipeWire's own ALSA sink, found by WirePlumber through udev
#   pulseaudio   PulseAudio's ALSA sink (module-alsa-sink)
#   alsa         no server: FluidSynth's ALSA driver on the card's default device
#   jack         jackd (JACK 2) with its ALSA backend, FluidSynth's JACK driver
. "$(dirname "$0")/../harness/lib.sh"
. "$(dirname "$0")/../harness/cardlib.sh"
paths=${SOUND_PATHS:-pipewire pulseaudio alsa jack}

# start_program NAME: start_tonmira with a minute for the window: under
# emulation the program's first start in the guest reads everything from
# the shared root and has the session bus start the accessibility bus.
start_program() {
    local from=$SECONDS
    "$TONMIRA_BIN" >"$ARTIFACTS/tonmira-$1.log" 2>&1 &
    TONMIRA_PID=$!
    started+=("$TONMIRA_PID")
    wait_until 60 eval 'WID=$(visible_now "^Velquor Tonmira\$"); [ -n "$WID" ]' ||
        { echo "the window did not appear in 60 s"; return 1; }
    echo "$1: the window after $((SECONDS - from)) s"
    xdotool windowfocus --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID"
    wait_until 5 eval '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$WID" ]' ||
        { echo "the window did not take the keyboard"; return 1; }
}
# Records the card's capture side (any format the player chose, as 16-bit
# stereo at 48 kHz) into FILE until card_record_stop, which leaves the left
# channel in FILE for soundcheck.
card_record_start() {
    RECORDING=$1
    arecord -q -D plughw:Loopback,1,0 -f S16_LE -c 2 -r 48000 -t raw --buffer-size=9600 --period-size=1200 \
        "$RECORDING.stereo" 2>"$ARTIFACTS/arecord.log" &
    RECORDER_PID=$!
    started+=("$RECORDER_PID")
    wait_until 5 test -s "$RECORDING.stereo" || { echo "the recorder wrote nothing in 5 s" >&2; cat "$ARTIFACTS/arecord.log"; return 1; }
    sleep 0.3
}
card_record_stop() {
    sleep 0.3
    kill -INT "$RECORDER_PID" 2>/dev/null
    wait "$RECORDER_PID" 2>/dev/null
    sox -t raw -r 48000 -e signed -b 16 -c 2 "$RECORDING.stereo" -t raw "$RECORDING" remix 1
}
# play_keys NAME SECONDS KEY...: records KEYS held together for SECONDS
# (pressed by one xdotool command: under emulation each takes a while);
# prints the pitch 0.3 s (PITCH_AT) into the sound ("none" when there is
# none).
play_keys() {
    local name=$1 hold=$2 key down=() up=(); shift 2
    for key in "$@"; do down+=(keydown "$key"); up+=(keyup "$key"); done
    card_record_start "$ARTIFACTS/$path-$name.raw" || return 1
    xdotool "${down[@]}"
    sleep "$hold"
    xdotool "${up[@]}"
    card_record_stop
    measure pitch "${PITCH_AT:-0.3}" 0.4 || true
}

run_path() {
    if [ "$path" != alsa ]; then
        "start_$path" || { check "$path: the server starts" false; return; }
        if ! wait_until 30 "${path}_there"; then
            check "$path: the server is ready on the card" false
            kill -0 "$SERVER_PID" 2>/dev/null || { wait "$SERVER_PID"; echo "the server ended, status $?"; }
            ps -eLo pid,tid,cls,rtprio,pcpu,stat,wchan:20,comm --sort=-pcpu | head -n 12
        fi
    fi
    start_program "$path" || { check "$path: the program starts" false; return; }
    [ "$path" = alsa ] && start_alsa
    f=$(play_keys key 1 i)
    echo "$path: key I, $f Hz"
    check "$path: the card plays key I as middle C" num_between "$f" 256.4 266.9
    # (A stream of ours is made at the first note.)
    check "$path: the program plays through it" wait_until 20 "${path}_output"
    check "$path: and the card is held by $([ "$path" = alsa ] && echo the program || echo the server)" held_by "$SERVER_PID"
    # The server plays the card as on a desktop's own card, not as it sets
    # itself up in a VM (cardlib.sh's CARD_LIKE).
    case $path in pipewire|pulseaudio) check "$path: the server set up as CARD_LIKE=$CARD_LIKE has it" card_like_took "$path" ;; esac
    # C4, G4 and C5 together: the period they share is C3's (measured late
    # in the chord, where the estimate has settled; a note missing gives
    # C4's or G4's).
    f=$(PITCH_AT=0.5 play_keys chord 1.4 x n comma)
    echo "$path: the chord X N , (C4 G4 C5), $f Hz"
    check "$path: the chord sounds as its three notes (C3's period, 130.8 Hz)" num_between "$f" 124.6 137.3

    # The server killed and started again under the program, which plays on.
    if [ "$path" = alsa ]; then
        # The device's only user is the program: killed while a key sounds,
        # it leaves the card, and started again it plays.
        xdotool keydown i; sleep 0.5
        kill -9 "$TONMIRA_PID"; wait "$TONMIRA_PID" 2>/dev/null
        xdotool keyup i
        check "alsa: the program killed, the card is let go" wait_until 10 card_closed
        start_program alsa-again || { check "alsa: the program starts again" false; return; }
        start_alsa
    else
        stop_server
        sleep 1
        "start_$path"
        check "$path: the server is back on the card" wait_until 30 "${path}_there"
    fi
    xdotool windowfocus "$WID" 2>/dev/null
    f=$(play_keys next 1.5 i)
    echo "$path: the next key after the restart, $f Hz"
    check "$path: after the restart the next key sounds, middle C" num_between "$f" 256.4 266.9
    check "$path: through the card's $path again" "${path}_output"

    # The end while a key is held: exit status 0, and the card silent.
    card_record_start "$ARTIFACTS/$path-end.raw" || return
    xdotool keydown i; sleep 0.5
    kill -TERM "$TONMIRA_PID"
    wait_program
    xdotool keyup i 2>/dev/null
    sleep 1
    card_record_stop
    sounded=$(measure level 0.1 0.2)
    echo "$path: the end while I sounded: exit status $STATUS, level before it $sounded dBFS"
    check "$path: the end while a key sounds: exit status 0" test "$STATUS" = 0
    check "$path: the note sounded until then" num_at_least "$sounded" -60
    check "$path: and the card is silent after it, no note left sounding" recorded_quiet 0.6

}
for path in $paths; do
    echo "=== $path"
    SERVER_PID= HELPER_PID=
    TONMIRA_PID=
    run_path
    [ -n "$TONMIRA_PID" ] && kill -9 "$TONMIRA_PID" 2>/dev/null
    [ "$path" = alsa ] || stop_server
    end_path
    check "$path: the card is free for the next" wait_until 10 card_closed
done
finish
