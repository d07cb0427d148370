#!/usr/bin/env bash
# A soak with faults: random playing for SOAK_SECONDS (default 1800) while
# the audio server is killed and started again every SOAK_AUDIO_EVERY
# seconds (120) and the external synth every SOAK_SYNTH_EVERY (180), the
# synth once stopped (SIGSTOP) for 2 s. Half the time plays an external
# synth on the kernel sequencer (a plain sequencer client, aseqdump, whose
# take is what the synth got), half the built-in synthesizer (SOAK_OUTPUTS
# chooses: "external built-in" unless told). Playing: computer keys tapped
# and held, chords, the mouse on the key panels, instrument changes, Hold
# (the space bar) and octave changes, at human rate and in bursts at machine
# rate. Each phase ends with every key released and prints: the notes the
# synth's takes leave sounding, resident memory growth after the first
# minute, descriptors and threads against their count at the start (each
# counted with the output playing, a note just played). The built-in
# synthesizer's phase also holds notes every SOAK_HELD_EVERY seconds (60) and
# right after each restart of the audio server: a Church Organ note held for
# 2.5 s, and beside it pacat (pw-cat on PipeWire) playing a 2 s sine with a
# 5 ms buffer, each recorded from the sink's monitor, and prints how many of
# each had a gap of silence (bench/stats.h's rule, over 1.8 s from the onset).
# Runs in a test session on the kernel sequencer (the VM):
#   tests/vm/run_vm.sh tests/harness/session.sh bash bench/soak.sh
# or with bench/soak_vm.sh [SECONDS]. Exit status 0 when the correctness goals hold
# (no note left sounding, descriptors and threads back to their start); the
# figures are for reading.
. "$(dirname "$0")/../tests/harness/lib.sh"
. "$(dirname "$0")/../tests/harness/seqlib.sh"
seconds=${SOAK_SECONDS:-1800}
audio_every=${SOAK_AUDIO_EVERY:-120}
synth_every=${SOAK_SYNTH_EVERY:-180}
held_every=${SOAK_HELD_EVERY:-60}
outputs=${SOAK_OUTPUTS:-external built-in}
read -ra outputs <<<"$outputs"
phase_seconds=$((seconds / ${#outputs[@]}))
seed=${SOAK_SEED:-$$}
RANDOM=$seed
echo "soak: $seconds s (${outputs[*]}, $phase_seconds s each), audio server every $audio_every s," \
    "synth every $synth_every s, seed $seed (SOAK_SEED)"
rmmod snd_virmidi snd_seq_virmidi 2>/dev/null # the synth is to be the first output
ulimit -c 0

# The computer keys that play (and S, G, L that play nothing), and the key
# panels the mouse plays.
keys=(q w e r t y u i z x c v b n m comma period slash d f h j k semicolon apostrophe s g l)
random_key() { echo "${keys[RANDOM % ${#keys[@]}]}"; }
random_keys() { local i; for ((i = 0; i < $1; i++)); do random_key; done | sort -u | tr '\n' ' '; }
pause() { sleep "$(awk -v r="$RANDOM" -v lo="$1" -v hi="$2" 'BEGIN { printf "%.3f", lo + (hi - lo) * r / 32767 }')"; }

rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$TONMIRA_PID/status"; }
threads() { awk '/^Threads/ { print $2 }' "/proc/$TONMIRA_PID/status"; }
fds() { ls "/proc/$TONMIRA_PID/fd" | wc -l; }
# What the program's descriptors lead to, one a line (sockets and pipes by
# kind, not number), for the ones an end has and its start had not.
fd_targets() {
    local fd
    for fd in /proc/"$TONMIRA_PID"/fd/*; do readlink "$fd"; done 2>/dev/null | sed -E 's/:\[[0-9]+\]$//' | sort
}

# One synth on the sequencer: each start a take of its own.
synth_n=0
start_synth() {
    synth_n=$((synth_n + 1))
    start_recorder "synth-$phase-$synth_n" || return 1
    SYNTH_PID=$REC_PID SYNTH_LOG=$REC_LOG
}
# sounding LOG: the notes LOG's take leaves sounding.
sounding() {
    events "$1" | awk '$1 == "on" && $3 > 0 { on[$2] = 1 } $1 == "off" || ($1 == "on" && $3 == 0) { delete on[$2] }
                       END { for (n in on) printf "%s ", n }'
}

# All keys up, Hold off, the mouse button up.
release_all() {
    xdotool keyup ${keys[*]} space 2>/dev/null
    xdotool mouseup 1 2>/dev/null
    sleep 0.5
}
# An error box (a synth gone at a key) is answered and counted.
boxes=0
answer_boxes() {
    local box
    box=$(visible_now '^Error$')
    [ -z "$box" ] && return 0
    boxes=$((boxes + 1))
    echo "soak: an error box at $((SECONDS - phase_start)) s"
    xdotool windowfocus "$box" key Return 2>/dev/null
    wait_until 3 eval 'test -z "$(visible_now "^Error\$")"'
    xdotool windowfocus "$WID" 2>/dev/null
}

# Held notes, the program's and the reference's: the reference is the audio
# server's own client playing a 2 s sine with a 5 ms buffer to the same sink.
sine=$TONMIRA_SESSION_DIR/sine
python3 - "$sine" <<'EOF'
import math, struct, sys, wave
frames = b"".join(struct.pack("<hh", v, v) for v in
                  (int(8000 * math.sin(2 * math.pi * 261.63 * k / 48000)) for k in range(2 * 48000)))
open(sys.argv[1] + ".raw", "wb").write(frames)
with wave.open(sys.argv[1] + ".wav", "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(48000); w.writeframes(frames)
EOF
if [ "$TONMIRA_AUDIO" = pipewire ]; then
    reference=pw-cat
    play_reference() { timeout 10 pw-cat --playback --latency=5ms "$sine.wav" 2>>"$ARTIFACTS/reference.log"; }
else
    reference=pacat
    # pacat without shared memory: PulseAudio 16 aborts now and then when a
    # client's shared blocks go at its end ("Assertion
    # 'pa_atomic_load(&b->pool->stat.imported_size) >= (int) b->length'
    # failed" in memblock_replace_import), under emulation here in 2 of 3
    # two-minute soaks.
    printf 'enable-shm = no\n' >"$TONMIRA_SESSION_DIR/reference-client.conf"
    play_reference() {
        PULSE_CLIENTCONFIG="$TONMIRA_SESSION_DIR/reference-client.conf" timeout 10 pacat --raw --format=s16le --rate=48000 --channels=2 --latency-msec=5 "$sine.raw" 2>>"$ARTIFACTS/reference.log"
    }
fi
# gaps_recorded: the recording's gaps as "COUNT LONGEST" (samples), or "silent".
gaps_recorded() { measure gaps 1.8 2>/dev/null | grep -E '^[0-9]+ [0-9]+$' || echo silent; }
describe_gaps() { case $1 in silent) echo "no sound" ;; "0 0") echo "no gap" ;; *) set -- $1; echo "$1 gaps, longest $2 samples" ;; esac; }
# A line a held note in held-PHASE-tonmira and held-PHASE-reference: its
# gaps and the longest (a note with no sound: one gap, the whole 1.8 s).
held_n=0
# held_sum FILE: of the notes in FILE, those with a gap, the gaps in all and
# the longest.
held_sum() {
    awk '$1 > 0 { with++; gaps += $1; if ($2 > longest) longest = $2 }
         END { printf "%d %d %d\n", with, gaps, longest }' "$1" 2>/dev/null || echo "0 0 0"
}
# held_notes WHEN: everything released and died away, Church Organ chosen
# (the list scrolled to its top, six notches of three entries down, its
# second row), the key I (middle C) held for 2.5 s; then the sine. Each recorded from the
# monitor, its gaps counted; then the list back at its top and one of the
# rows the playing chooses from.
# pick_instrument NOTCHES ROW: the list scrolled to its top, then NOTCHES
# down, and its row ROW clicked; the keys' focus back on the window.
pick_instrument() {
    move_to $(centre_of INSTRUMENTS)
    xdotool click --repeat 50 --delay 2 4
    [ "$1" -eq 0 ] || xdotool click --repeat "$1" --delay 50 5
    click_at $(instrument_row "$2")
    xdotool windowfocus "$WID" 2>/dev/null
}
held_notes() {
    local ours theirs
    held_n=$((held_n + 1))
    release_all; sleep 1
    pick_instrument 6 1
    sleep 0.5
    if record_start "$ARTIFACTS/held-$held_n.raw"; then
        xdotool keydown i; sleep 2.5; xdotool keyup i
        record_stop
        ours=$(gaps_recorded)
    else
        ours=silent
    fi
    sleep 1
    if record_start "$ARTIFACTS/held-$held_n-$reference.raw"; then
        play_reference
        record_stop
        theirs=$(gaps_recorded)
    else
        theirs=silent
    fi
    echo "${ours/silent/1 86400}" >>"$TONMIRA_SESSION_DIR/held-$phase-tonmira"
    echo "${theirs/silent/1 86400}" >>"$TONMIRA_SESSION_DIR/held-$phase-reference"
    echo "soak: held note $held_n ($1, $((SECONDS - phase_start)) s): Tonmira $(describe_gaps "$ours")," \
        "$reference $(describe_gaps "$theirs")"
    pick_instrument 0 $((RANDOM % 4))
}

# One random action, human or machine rate.
act() {
    local k chord
    case $((RANDOM % 10)) in
    0|1) k=$(random_key); xdotool keydown "$k"; pause 0.05 0.4; xdotool keyup "$k" ;;
    2) chord=$(random_keys 4); xdotool keydown $chord; pause 0.1 0.8; xdotool keyup $chord ;;
    3) xdotool key --delay 1 $(random_keys 12) $(random_keys 12) ;;        # machine rate
    4) chord=$(random_keys 6); xdotool keydown --delay 0 $chord; xdotool keyup --delay 0 $chord ;;
    5) move_to $(key_centre $((RANDOM % 37 + 1))); xdotool mousedown 1; pause 0.05 0.3
       move_to $(key_centre $((RANDOM % 37 + 1))); xdotool mouseup 1 ;;  # a press dragged to another key
    6) click_at $(instrument_row $((RANDOM % 4))); xdotool windowfocus "$WID" 2>/dev/null ;;
    7) xdotool keydown space; xdotool key --delay 20 $(random_keys 5); pause 0.2 1; xdotool keyup space ;;
    8) click_at $(octave_button $((RANDOM % 3 + 1))) ;;
    9) for _ in 1 2 3 4 5 6 7 8; do move_to $(key_centre $((RANDOM % 37 + 1))); xdotool click 1; done ;;
    esac
}

# counts NAME: descriptors and threads with the output playing (a note just
# played and released).
counts() {
    xdotool key q; sleep 0.5
    # The stream's connection settles after its first sounds: a second note,
    # then a second's wait.
    [ "$phase" = built-in ] && { wait_tonmira_stream; xdotool key w; sleep 1; }
    sleep 0.5
    eval "${1}_fds=$(fds) ${1}_threads=$(threads)"
    fd_targets >"$TONMIRA_SESSION_DIR/fds-$phase-$1"
}

fault_free=1
for phase in "${outputs[@]}"; do
    echo "=== $phase"
    synth_n=0 boxes=0 synth_restarts=0 audio_kills=0 stalled=no
    SYNTH_PID=
    program=$TONMIRA_BIN
    if [ "$phase" = external ]; then
        start_synth || exit 1
    else
        program=$TONMIRA_SESSION_DIR/built-in.sh
        printf '#!/bin/sh\nexec %q --output built-in "$@"\n' "$TONMIRA_BIN" >"$program"
        chmod +x "$program"
    fi
    start_tonmira "soak-$phase" "$program" || exit 1
    sleep 2
    counts start
    phase_start=$SECONDS
    rss_min1= rss_max=0 next_audio=$audio_every next_synth=$synth_every stall_at=$((phase_seconds / 4))
    next_held=$held_every
    left=()   # takes that left notes sounding
    while [ $((SECONDS - phase_start)) -lt "$phase_seconds" ]; do
        t=$((SECONDS - phase_start))
        act
        answer_boxes
        if ! kill -0 "$TONMIRA_PID" 2>/dev/null; then echo "soak: the program ended at $t s"; fault_free=0; break; fi
        rss=$(rss_kb)
        [ -z "$rss_min1" ] && [ "$t" -ge 60 ] && rss_min1=$rss
        [ "$rss" -gt "$rss_max" ] && rss_max=$rss
        if [ "$t" -ge "$next_audio" ]; then
            next_audio=$((next_audio + audio_every)) audio_kills=$((audio_kills + 1))
            server=$(audio_server_pid); kill -KILL "$server"; wait_until 5 pid_gone "$server"
            xdotool key $(random_keys 3)   # played with no server
            restart_audio_server || { echo "soak: the audio server did not start again"; exit 1; }
            [ "$phase" = built-in ] && held_notes "after a restart of the audio server"
        fi
        if [ "$phase" = built-in ] && [ "$t" -ge "$next_held" ]; then
            next_held=$((next_held + held_every))
            held_notes "between the playing"
        fi
        if [ "$phase" = external ] && [ "$stalled" = no ] && [ "$t" -ge "$stall_at" ]; then
            stalled=yes
            # A chord held while the synth stops reading; a burst meanwhile.
            chord=$(random_keys 3)
            xdotool keydown $chord
            kill -STOP "$SYNTH_PID"
            xdotool key --delay 1 $(random_keys 12) $(random_keys 12)
            sleep 2
            kill -CONT "$SYNTH_PID"
            xdotool keyup $chord
        fi
        if [ "$phase" = external ] && [ "$t" -ge "$next_synth" ]; then
            next_synth=$((next_synth + synth_every)) synth_restarts=$((synth_restarts + 1))
            # Everything released: the take has no note sounding. Then the
            # synth ends with a chord held, and a new one starts.
            release_all
            left_now=$(sounding "$SYNTH_LOG")
            [ -n "$left_now" ] && left+=("$(basename "$SYNTH_LOG"): $left_now")
            chord=$(random_keys 3)
            xdotool keydown $chord
            kill "$SYNTH_PID"; wait "$SYNTH_PID" 2>/dev/null
            start_synth || exit 1
            xdotool keyup $chord
        fi
    done
    release_all
    answer_boxes
    rss_end=$(rss_kb)
    counts end
    answer_boxes
    if [ "$phase" = external ]; then
        left_now=$(sounding "$SYNTH_LOG")
        [ -n "$left_now" ] && left+=("$(basename "$SYNTH_LOG"): $left_now")
        notes=$(for f in "$ARTIFACTS"/synth-$phase-*.events; do events "$f"; done | grep -c "^on ")
    else
        # Nothing sounds: the sink's monitor is silent once all is released.
        record_start "$ARTIFACTS/soak-end.raw"
        sleep 1.5
        record_stop
        recorded_quiet 1 || left+=("the built-in synthesizer still sounds after every key was released")
        notes=n/a
    fi
    stop_program
    echo "$phase: $((SECONDS - phase_start)) s; audio server killed $audio_kills times, synth restarted" \
        "$synth_restarts times, stalled: $stalled; error boxes: $boxes; note-ons the synths got: $notes"
    mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
    if [ -n "$rss_min1" ]; then
        echo "$phase: resident memory $(mb "$rss_min1") MB after the first minute, $(mb "$rss_end") MB at the end" \
            "(growth $((rss_end - rss_min1)) kB), peak $(mb "$rss_max") MB"
    else
        echo "$phase: resident memory $(mb "$rss_end") MB at the end, peak $(mb "$rss_max") MB (no growth: under a minute)"
    fi
    echo "$phase: descriptors $start_fds at the start, $end_fds at the end; threads $start_threads, $end_threads"
    [ "$end_fds" -le "$start_fds" ] ||
        echo "$phase: descriptors at the end that the start had not:" \
            $(comm -13 "$TONMIRA_SESSION_DIR/fds-$phase-start" "$TONMIRA_SESSION_DIR/fds-$phase-end")
    if [ "$phase" = built-in ]; then
        read -r ours_with ours_gaps ours_longest <<<"$(held_sum "$TONMIRA_SESSION_DIR/held-$phase-tonmira")"
        read -r theirs_with theirs_gaps theirs_longest <<<"$(held_sum "$TONMIRA_SESSION_DIR/held-$phase-reference")"
        echo "$phase: held notes with a gap: Tonmira $ours_with of $held_n, $reference $theirs_with of $held_n" \
            "(gaps in all: $ours_gaps and $theirs_gaps, the longest $ours_longest and $theirs_longest samples)"
    fi
    echo "$phase: notes left sounding: ${left[*]:-none}; the program's end: status $STATUS"
    check "$phase: no note left sounding" test "${#left[@]}" = 0
    check "$phase: the descriptors are back to their count at the start" test "$end_fds" -le "$start_fds"
    check "$phase: the threads are back to their count at the start" test "$end_threads" -le "$start_threads"
    check "$phase: the program ran to the end and ended in order" test "$fault_free:$STATUS" = 1:0
    [ -n "$SYNTH_PID" ] && kill "$SYNTH_PID" 2>/dev/null
done
# The audio server's own log, for a server that ended on its own.
cp "$TONMIRA_SESSION_DIR/pulse.log" "$ARTIFACTS/pulse.log" 2>/dev/null
finish
