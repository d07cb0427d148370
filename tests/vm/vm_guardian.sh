#!/usr/bin/env bash
# The program's guardian on a real kernel sequencer (run inside the VM, in a
# test session): killed, crashed or aborted while two notes sound, the
# program leaves them sounding only for a moment: their two note-offs, and
# nothing more, reach the synth it played, soon after the end (the delay is
# printed; it is about 0.2 s under software emulation, most of it the
# recorder's own); so too when the kill is of the program's whole process
# group (started under setsid, as a shell's job or timeout is). A note-off
# the program kept for a synth whose queue is full reaches it once it reads
# again, though the program was killed meanwhile; a client that took the
# number of a synth gone gets nothing. An orderly end turns every
# note off once, with nothing from the guardian after it. The guardian is
# no output in any list and is gone when the program is; its name and
# command line are not the program's (pkill -9 tonmira, kill -9 $(pidof
# tonmira) leave it), it holds nothing the program inherited, and one killed
# is replaced by one that knows what sounds. A synth that listens to the
# sequencer's announcements, whose queue is full, loses nothing to the
# notices of the program's and the guardian's ends.
. "$(dirname "$0")/../harness/lib.sh"
. "$(dirname "$0")/../harness/seqlib.sh"

# start_stamped_recorder NAME: a sequencer client (aseqdump) that writes each event
# it gets with the time it came (seconds since the epoch first on the
# line); sets REC_PID, REC_LOG and REC_PORT.
start_stamped_recorder() {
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
start_stamped_recorder synth || exit 1
synth_log=$REC_LOG synth_port=$REC_PORT
"$TONMIRA_BIN" --list-outputs >"$ARTIFACTS/list-before.txt" 2>&1

# --- The guardian is there while the program runs, and nowhere an output.
# The program is started with a descriptor of the shell's open (7), which
# the guardian is not to hold.
start_tonmira listed 7<"$ARTIFACTS/list-before.txt" || exit 1
mine=$(pgrep -x -P "$TONMIRA_PID" notewarden)
echo "the program $TONMIRA_PID, its guardian: ${mine:-none}; sequencer clients:"
grep '^Client' /proc/asound/seq/clients
check 'the program has a guardian of its own' test -n "$mine"
named=$(cat "/proc/$mine/comm" 2>/dev/null; tr '\0' ' ' <"/proc/$mine/cmdline" 2>/dev/null)
echo "its guardian's name and command line: $named"
check "the guardian's name and command line are not the program's" eval '! grep -qi tonmira <<<"$named"'
held=$(for fd in /proc/"$mine"/fd/*; do printf '%s -> %s\n' "${fd##*/}" "$(readlink "$fd")"; done)
echo "the program holds 7 -> $(readlink "/proc/$TONMIRA_PID/fd/7"); its guardian holds:" $held
check 'the guardian holds only the standard descriptors (/dev/null), its pipe and the sequencer' \
    eval '! grep -Ev "^[0-2] -> /dev/null\$|^3 -> pipe:|-> /dev/snd/seq\$" <<<"$held"'
"$TONMIRA_BIN" --list-outputs >"$ARTIFACTS/list-running.txt" 2>&1
check 'a second Tonmira lists the same outputs as before the first started, the synth first' \
    test "$(cat "$ARTIFACTS/list-running.txt")" = "$(cat "$ARTIFACTS/list-before.txt")" -a \
    "$(head -n 1 "$ARTIFACTS/list-running.txt")" = "0  $synth_port aseqdump"
aconnect -o >"$ARTIFACTS/aconnect-o.txt"
check 'aconnect -o shows no port of the guardian' eval '! grep -qi guard "$ARTIFACTS/aconnect-o.txt"'
kill -TERM "$TONMIRA_PID"; wait_program

# --- Where no guardian can run, the program says so once and plays on: a
# copy of the program with no guardian beside it (nor installed), and one
# whose guardian ends as soon as it starts.
lone="$TONMIRA_SESSION_DIR/lone"
for missing in 'not there' 'ending at once'; do
    rm -rf "$lone"; mkdir -p "$lone/lib/tonmira"
    cp "$TONMIRA_BIN" "$lone/"
    cp "$(dirname "$TONMIRA_BIN")/lib/tonmira/tonmira-synth.so" "$lone/lib/tonmira/"
    if [ "$missing" != 'not there' ]; then
        printf '#!/bin/sh\nexit 0\n' >"$lone/notewarden"; chmod +x "$lone/notewarden"
    fi
    log="$ARTIFACTS/tonmira-no-guardian-${missing// /-}.log"
    start_tonmira "no-guardian-${missing// /-}" "$lone/tonmira" || exit 1
    before=$(lines "$synth_log")
    xdotool key q
    wait_until 10 eval '[ "$(count_since "$synth_log" "$before" "off 48")" -ge 1 ]'
    wait_until 10 grep -q 'no guardian can run' "$log"
    echo "a guardian $missing: the program said \"$(grep 'guardian' "$log")\""
    check "a guardian $missing: the program says so, once" test "$(grep -c 'no guardian can run' "$log")" = 1
    check "a guardian $missing: the program plays on" test "$(events_since "$synth_log" "$before")" = 'on 48 127 off 48 127 '
    kill -TERM "$TONMIRA_PID"; wait_program
done

# --- Ended at once while Q and W (48, 50) sound: their two note-offs reach
# the synth soon after, and nothing else comes. Ended at once after a
# note was played and released: nothing comes at all. The kill of the
# program's whole process group (started under setsid, so that the group is
# its own) leaves the guardian, in a session of its own, to do the same; so
# do the kills by the program's name, and a guardian killed first is
# replaced by one that does the same.
for ending in KILL SEGV ABRT released-KILL group-KILL pkill-KILL pidof-KILL guardian-KILL; do
    signal=${ending#*-} name=SIG${ending#*-} program=$TONMIRA_BIN
    case $ending in
    released-*) name="SIG$signal after the note ended" ;;
    group-*) name="SIG$signal to the program's process group"; program=$(wrapper group setsid "$TONMIRA_BIN") ;;
    pkill-*) name='pkill -9 tonmira' ;;
    pidof-*) name='kill -9 $(pidof tonmira)' ;;
    guardian-*) name="SIG$signal after the guardian was killed" ;;
    esac
    start_tonmira "$ending" "$program" || exit 1
    before=$(lines "$synth_log")
    if [ "${ending%%-*}" != released ]; then
        xdotool keydown q; wait_until 10 eval '[ "$(count_since "$synth_log" "$before" "on 48")" -ge 1 ]'
        xdotool keydown w; wait_until 10 eval '[ "$(count_since "$synth_log" "$before" "on 50")" -ge 1 ]'
        want='off 48 0 off 50 0 '
    else
        xdotool key q; wait_until 10 eval '[ "$(count_since "$synth_log" "$before" "off 48")" -ge 1 ]'
        want=
    fi
    if [ "${ending%%-*}" = guardian ]; then
        first=$(guardians | tr -d ' ')
        kill -KILL "$first"
        replaced() { local now; now=$(guardians | tr -d ' '); test -n "$now" -a "$now" != "$first"; }
        wait_until 10 replaced
        echo "$name: the guardian $first killed, $(guardians)in its place"
        check "$name: the guardian killed is replaced" replaced
    fi
    before=$(lines "$synth_log")
    killed_at=$EPOCHREALTIME
    case $ending in
    group-*)
        group=$(ps -o pgid= -p "$TONMIRA_PID" | tr -d ' ')
        echo "$name: the program $TONMIRA_PID leads group $group; the guardian is in group" \
            "$(ps -o pgid= -p "$(guardians | tr -d ' ')" 2>/dev/null | tr -d ' ')"
        check "$name: the program leads a process group of its own" test "$group" = "$TONMIRA_PID"
        kill -s "$signal" -- "-$group" ;;
    pkill-*) pkill -9 tonmira ;;
    pidof-*) echo "$name: pidof tonmira gives $(pidof tonmira)"; kill -9 $(pidof tonmira) ;;
    *) kill -s "$signal" "$TONMIRA_PID" ;;
    esac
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
        # closed pipe told it (once is enough: the group's kill is the same).
        [ "${ending%%-*}" = group ] ||
            check "$name: at once, not at the guardian's next look" test "$delay" -le 600
    else
        check "SIG$signal with no note sounding: nothing is sent" test -z "$got"
    fi
    check "$name: the guardian is gone with the program" wait_until 2 eval 'test -z "$(guardians)"'
done

# --- Killed with the sustain pedal down (--hold pedal), the pitch bent up
# (Enter held) and modulation up (A): the guardian lets the pedal up,
# centres the bend and puts the modulation to 0 before Q's note-off, and
# sends nothing more. So does the guardian that replaced one killed while
# all of that was away from rest: it is told the controllers, not only the
# notes.
for ending in pedal-KILL pedal-guardian-KILL; do
    start_tonmira "$ending" "$(wrapper pedal "$TONMIRA_BIN" --hold pedal)" || exit 1
    before=$(lines "$synth_log")
    xdotool keydown space keydown Return key a keydown q
    wait_until 10 eval '[ "$(count_since "$synth_log" "$before" "on 48")" -ge 1 ]'
    echo "$ending: the program sent \"$(events_since "$synth_log" "$before")\""
    what="SIGKILL with the pedal down, a bend and modulation"
    if [ "$ending" = pedal-guardian-KILL ]; then
        what="$what, its guardian killed first"
        first=$(guardians | tr -d ' ')
        kill -KILL "$first"
        replaced() { local now; now=$(guardians | tr -d ' '); test -n "$now" -a "$now" != "$first"; }
        check "$what: the guardian killed is replaced" wait_until 10 replaced
    fi
    before=$(lines "$synth_log")
    kill -KILL "$TONMIRA_PID"
    wait_program
    wait_until 5 eval '[ "$(count_since "$synth_log" "$before" off)" -ge 1 ]'
    sleep 1   # anything more would come meanwhile
    xdotool keyup q keyup Return keyup space 2>/dev/null
    got=$(events_since "$synth_log" "$before")
    echo "$what: after it \"$got\""
    check "$what: pedal up, bend centred, modulation 0, then the note-off" \
        test "$got" = "cc 64 0 bend 0 cc 1 0 off 48 0 "
    check "$what: the guardian is gone with the program" wait_until 2 eval 'test -z "$(guardians)"'
done

# --- A synth whose queue is full: the program keeps Q's note-off for it,
# and is killed before the synth reads again. The guardian, told of a
# note-off only once the synth has it, turns Q off when the synth reads
# again; and nothing overflows the synth's queue meanwhile (the kernel would
# empty all of it), not the notice of the program's connection ending. So
# too for a synth that listens to the sequencer's announcements, which is
# told of the end of the program's client, its ports and connections, and
# then of the guardian's: the program and the guardian leave them room.
for announce in '' --announce; do
    row="a full synth${announce:+ that listens to the announcements}"
    start_slow_synth "full-synth$announce" $announce || exit 1
    SLOW_PID=$REC_PID SLOW_LOG=$REC_LOG SLOW_PORT=$REC_PORT
    full_client=${SLOW_PORT%%:*}
    queue=$(input_field "$full_client" 'Pool size')
    start_tonmira "kept$announce-KILL" "$(wrapper kept "$TONMIRA_BIN" --output "$SLOW_PORT")" || exit 1
    start_stamped_recorder "kept-copy$announce" || exit 1 # what the program sends, as a DAW hears it
    copy_log=$REC_LOG
    aconnect Tonmira:0 "$REC_PORT"
    xdotool keydown q
    wait_until 10 grep -q 'Note on 0, note 48' "$SLOW_LOG"
    kill -STOP "$SLOW_PID"
    # W tapped until the queue is full: more taps than it holds messages.
    xdotool key --delay 5 $(seq $((${queue:-200} / 2 + 20)) | sed 's/.*/w/')
    xdotool keyup q
    wait_until 20 eval '[ "$(events "$copy_log" | tail -n 1)" = "off 48 127" ]' # the program took the release
    in_use=$(input_field "$full_client" 'Cells in use')
    echo "$row: its queue holds $queue events, $in_use of them in use when the program is killed"
    check "$row: its queue is full (but for the cells kept for notices) when Q is released" \
        test "${in_use:-0}" -ge $((queue - SEQUENCER_RESERVE))
    kill -KILL "$TONMIRA_PID"
    wait_program # its connection gone: the kernel has told the synth so
    kill -CONT "$SLOW_PID"
    wait_until 30 eval 'test -z "$(guardians)" && [ "$(input_field "$full_client" "Cells in use")" = 0 ]'
    after_stall=$(events "$SLOW_LOG" | sed '0,/^on 48 /d' | tr '\n' ' ')
    echo "$row: after Q it got $(wc -w <<<"$after_stall") words: ...${after_stall: -60}"
    [ -z "$announce" ] || echo "$row: the notices it got after Q:" \
        "$(sed '0,/Note on 0, note 48/d' "$SLOW_LOG" | grep -E ' (Client|Port) ' | tr '\n' ';')"
    check "$row: Q's note-off reached it after the program was killed, and nothing sounds there" \
        test "$(events "$SLOW_LOG" | grep -c '^off 48 ')|$(sounding_at "$SLOW_LOG")" = "1|"
    check "$row: its queue never overflowed" eval '! grep -q ^Overflow "$SLOW_LOG"'
    kill "$SLOW_PID" "$REC_PID"
done

# --- The synth is gone and another client took its number when the program
# is killed: the guardian sends that stranger nothing. A stranger of another
# name, and one of the same name (another aseqdump), told apart by its
# process.
for stranger in 'slow synth' aseqdump; do
    row=${stranger// /-}
    start_stamped_recorder "gone-before-$row" || exit 1
    gone_pid=$REC_PID gone_port=$REC_PORT
    start_tonmira "stranger-$row" "$(wrapper stranger "$TONMIRA_BIN" --output "$gone_port")" || exit 1
    xdotool keydown q
    wait_until 10 grep -q 'Note on .*note 48' "$REC_LOG"
    kill -KILL "$gone_pid"
    wait_until 10 eval '! grep -q "^Client ${gone_port%%:*} " /proc/asound/seq/clients'
    if [ "$stranger" = aseqdump ]; then
        start_stamped_recorder "stranger-$row" || exit 1
    else
        start_slow_synth "stranger-$row" || exit 1
    fi
    stranger_pid=$REC_PID stranger_log=$REC_LOG stranger_port=$REC_PORT
    check "a stranger ($stranger) took the synth's address $gone_port" test "$stranger_port" = "$gone_port"
    kill -KILL "$TONMIRA_PID"
    wait_program
    xdotool keyup q 2>/dev/null
    wait_until 10 eval 'test -z "$(guardians)"' # it has done what it does
    check "a stranger ($stranger) at the synth's address gets nothing from the guardian" \
        test -z "$(events "$stranger_log" | tr '\n' ' ')"
    kill "$stranger_pid"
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
