#!/usr/bin/env bash
# The program's guardian on a real kernel sequencer (run inside the VM, in a
# test session): killed, crashed or aborted while two notes sound, the
# program leaves them sounding only for a moment: their two note-offs, and
# nothing more, reach the synth it played, soon after the end (the delay is
# printed; it is about 0.2 s under software emulation, most of it the
# recorder's own). An orderly end turns every
# note off once, with nothing from the guardian after it. The guardian is
# no output in any list and is gone when the program is.
. "$(dirname "$0")/../system/lib/lib.sh"
. "$(dirname "$0")/seqlib.sh"

# start_recorder NAME: a sequencer client (aseqdump) that writes each event
# it gets with the time it came (seconds since the epoch first on the
# line); sets REC_PID, REC_LOG and REC_PORT.
start_recorder() {
    REC_LOG="$ARTIFACTS/$1.events"
    local fifo="$TONMIRA_SESSION_DIR/$1.fifo"
    rm -f "$fifo"; mkfifo "$fifo"
    while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done <"$fifo" >"$REC_LOG" &
    started+=($!)
    stdbuf -oL aseqdump >"$fifo" 2>&1 &
    REC_PID=$!
    started+=("$REC_PID")
    wait_until 20 grep -q 'Waiting for data' "$REC_LOG" || { echo "recorder $1 did not start"; return 1; }
    REC_PORT=$(sed -n 's/.*Waiting for data at port \([0-9]*:[0-9]*\).*/\1/p' "$REC_LOG")
}
lines() { wc -l <"$1"; }
events_since() { events "$1" "$(($2 + 1))" | tr '\n' ' '; }
count_since() { events "$1" "$(($2 + 1))" | grep -c "^$3"; }

# The recorder is to be the first output: the virtual raw MIDI ports go.
rmmod snd_virmidi snd_seq_virmidi 2>/dev/null
# A crash writes no core here: what is timed is the guardian, not the dump.
ulimit -c 0
start_recorder synth || exit 1
synth_log=$REC_LOG synth_port=$REC_PORT
"$TONMIRA_BIN" --list-outputs >"$ARTIFACTS/list-before.txt" 2>&1

# --- The guardian is there while the program runs, and nowhere an output.
start_tonmira listed || exit 1
mine=$(pgrep -x -P "$TONMIRA_PID" tonmira-guard)
echo "the program $TONMIRA_PID, its guardian: ${mine:-none}; sequencer clients:"
grep '^Client' /proc/asound/seq/clients
check 'the program has a guardian of its own' test -n "$mine"
"$TONMIRA_BIN" --list-outputs >"$ARTIFACTS/list-running.txt" 2>&1
check 'a second Tonmira lists the same outputs as before the first started, the synth first' \
    test "$(cat "$ARTIFACTS/list-running.txt")" = "$(cat "$ARTIFACTS/list-before.txt")" -a \
    "$(head -n 1 "$ARTIFACTS/list-running.txt")" = "0  $synth_port aseqdump"
aconnect -o >"$ARTIFACTS/aconnect-o.txt"
check 'aconnect -o shows no port of the guardian' eval '! grep -qi guard "$ARTIFACTS/aconnect-o.txt"'
kill -TERM "$TONMIRA_PID"; wait_program

# --- Ended at once while Q and W (48, 50) sound: their two note-offs reach
# the synth soon after, and nothing else comes. Ended at once after a
# note was played and released: nothing comes at all.
for ending in KILL SEGV ABRT released-KILL; do
    signal=${ending#released-} name=SIG${ending#released-}
    [ "$ending" = "$signal" ] || name="SIG$signal after the note ended"
    start_tonmira "$ending" || exit 1
    before=$(lines "$synth_log")
    if [ "$ending" = "$signal" ]; then
        xdotool keydown q; wait_until 10 eval '[ "$(count_since "$synth_log" "$before" "on 48")" -ge 1 ]'
        xdotool keydown w; wait_until 10 eval '[ "$(count_since "$synth_log" "$before" "on 50")" -ge 1 ]'
        want='off 48 0 off 50 0 '
    else
        xdotool key q; wait_until 10 eval '[ "$(count_since "$synth_log" "$before" "off 48")" -ge 1 ]'
        want=
    fi
    before=$(lines "$synth_log")
    killed_at=$EPOCHREALTIME
    kill -s "$signal" "$TONMIRA_PID"
    wait_program
    wait_until 5 eval '[ "$(count_since "$synth_log" "$before" off)" -ge 2 ]'
    sleep 1   # anything more would come meanwhile
    xdotool keyup q w 2>/dev/null
    got=$(events_since "$synth_log" "$before")
    last=$(STAMPS=1 events "$synth_log" "$((before + 1))" | tail -n 1 | cut -d' ' -f1)
    delay=$(awk -v a="$killed_at" -v b="${last:-$killed_at}" 'BEGIN { printf "%d", (b - a) * 1000 }')
    echo "$name (status $STATUS): after it \"$got\", the last $delay ms after the signal"
    if [ -n "$want" ]; then
        check "$name while Q and W sound: their two note-offs and nothing more" test "$got" = "$want"
        # Well within the guardian's once-a-second look at its parent: the
        # closed pipe told it.
        check "$name: at once, not at the guardian's next look" test "$delay" -le 600
    else
        check "SIG$signal with no note sounding: nothing is sent" test -z "$got"
    fi
    check "$name: the guardian is gone with the program" wait_until 2 eval 'test -z "$(guardians)"'
done

# --- Orderly ends: the 97 note-offs once, and nothing from the guardian.
all_off=$(seq 0 96 | sed 's/.*/off & 127/' | tr '\n' ' ')
end_orderly() { # end_orderly NAME ACTION
    local before
    before=$(lines "$synth_log")
    xdotool keydown i
    wait_until 10 eval '[ "$(count_since "$synth_log" "$before" "on 60")" -ge 1 ]'
    eval "$2"
    wait_until 15 tonmira_client_gone
    xdotool keyup i 2>/dev/null
    wait_program
    sleep 1
    echo "$1 (status $STATUS): $(count_since "$synth_log" "$before" off) note-offs after the key"
    check "$1: the note, then the 97 note-offs, each once" test "$(events_since "$synth_log" "$before")" = "on 60 127 $all_off"
    check "$1: the guardian is gone with the program" wait_until 2 eval 'test -z "$(guardians)"'
}
start_tonmira sigterm || exit 1
end_orderly SIGTERM 'kill -TERM $TONMIRA_PID'
start_x_server x-lost
if DISPLAY=$XDISPLAY start_tonmira x-lost; then
    DISPLAY=$XDISPLAY end_orderly 'X server gone' 'kill -9 $XSERVER_PID'
fi
finish
