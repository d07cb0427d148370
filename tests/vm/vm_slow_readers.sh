#!/usr/bin/env bash
# Receivers that do not keep up, on a real kernel sequencer (run inside the
# VM, in a test session): a DAW recording from the program's port that
# stops reading, a synth that reads slowly, and a synth that stops reading
# for a while. "Stop All Notes" clicked 16 times sends 1,552 note-offs at
# the pace of the clicks, more than any receiver's queue holds. Through all
# of it the synth gets every message in order (but that a note-off repeated
# for a note whose last note-off it has not yet read may come once: the
# program merges them for a synth that does not keep up, as fast as the
# guest runs), an instrument change shows no error box, and the notes that
# sound are known: turned off by the guardian when the program is killed, or
# at an orderly end.
. "$(dirname "$0")/../harness/lib.sh"
. "$(dirname "$0")/../harness/seqlib.sh"

all_off=$(seq 0 96 | sed 's/.*/off & 127/')
# The 16 clicks' note-offs, then the instrument change's 97 and its program
# change, then the key I (middle C).
raw_lines() { wc -l <"$1"; }
n_events() { events "$1" | wc -l; }
burst=$(for _ in $(seq 16); do echo "$all_off"; done)
want=$(printf '%s\n%s\nprogram 1\non 60 127' "$burst" "$all_off")
# Sixteen clicks 30 ms apart, from one xdotool: faster than any of the
# receivers here reads.
stop_all_16() { move_to $(centre_of STOP_ALL); xdotool click --repeat 16 --delay 30 1; sleep 0.1; }
# input_pool CLIENT: the size of CLIENT's input queue, as the kernel says;
# input_in_use CLIENT: how many events wait in it now.
input_pool() { input_field "$1" 'Pool size'; }
input_in_use() { input_field "$1" 'Cells in use'; }
# merged_only WANT GOT: whether GOT is WANT with nothing left out but note-offs
# that repeat one of the same note before them (no note-on between): what
# the program may merge for a synth that does not keep up. Says what differs.
merged_only() {
    local sent="$TONMIRA_SESSION_DIR/sent" got="$TONMIRA_SESSION_DIR/got"
    printf '%s\n' "$1" >"$sent"
    printf '%s\n' "$2" >"$got"
    awk 'NR == FNR { want[++n] = $0; next } { got[++m] = $0 }
        END {
            j = 1
            for (i = 1; i <= n; i++) {
                split(want[i], w, " ")
                if (j <= m && got[j] == want[i]) {
                    j++
                    if (w[1] == "on" || w[1] == "off") last[w[2]] = w[1]
                    continue
                }
                if (w[1] == "off" && last[w[2]] == "off") continue
                printf "message %d of those sent, \"%s\", is not there (got \"%s\" in its place)\n", i, want[i], got[j]
                exit 1
            }
            if (j <= m) { printf "\"%s\" came, and was not sent there\n", got[j]; exit 1 }
        }' "$sent" "$got"
}
# play_burst LOG: the clicks, the instrument change and the key I held (once
# the synth has read all that came before it: a note-on is refused while it
# is behind, as it would sound late); waits until LOG has all of it, then
# checks that no box showed.
play_burst() {
    local log=$1 client=$3 from=$EPOCHREALTIME got
    stop_all_16
    click_at $(instrument_row 1) # "Bright Acoustic Piano"
    check "$2: the instrument change shows no error box" no_box_within 3
    wait_until 60 eval 'events "$log" | grep -q "^program 1\$"'
    [ -z "$client" ] || wait_until 60 eval '[ "$(input_in_use "$client")" = 0 ]'
    xdotool windowfocus "$WID" 2>/dev/null
    xdotool keydown i
    wait_until 60 eval 'events "$log" | tail -n 1 | grep -q "^on 60 127\$"'
    echo "$2: all of it there $(calc "$EPOCHREALTIME - $from") s after the first click"
    echo "$2: the synth got $(count "$1" 'off [0-9]* 127') note-offs, $(events "$1" | grep -c '^program') program changes, $(count "$1" 'on 60 127') note-ons, of $(grep -c '^off' <<<"$want"), 1 and 1 sent"
    got=$(events "$1")
    check "$2: the synth got every message in order, repeated note-offs at most merged" merged_only "$want" "$got"
}

# The virtual raw MIDI ports go: the recorders are to be the outputs.
rmmod snd_virmidi snd_seq_virmidi 2>/dev/null

# --- A DAW recording from Tonmira:0 stops reading (SIGSTOP).
start_recorder synth || exit 1
synth_log=$REC_LOG synth_client=${REC_PORT%%:*}
start_tonmira stalled-daw || exit 1
start_recorder daw -p Tonmira:0 || exit 1
daw_pid=$REC_PID
kill -STOP "$daw_pid"
play_burst "$synth_log" 'a DAW stopped' "$synth_client"
# Killed while I sounds: the guardian knew of it.
before=$(raw_lines "$synth_log")
kill -KILL "$TONMIRA_PID"; wait_program
xdotool keyup i 2>/dev/null
wait_until 5 eval '[ "$(raw_lines "$synth_log")" -gt '"$before"' ]'
# It sends what it knew, then ends: nothing more comes from it after that.
wait_until 5 eval 'test -z "$(guardians)"'
check 'a DAW stopped: the program killed, its note still sounding is turned off by the guardian' \
    test "$(events "$synth_log" "$((before + 1))" | tr '\n' ' ')" = "off 60 0 "
kill -CONT "$daw_pid"
pkill -x aseqdump; wait_until 10 eval 'test -z "$(pgrep -x aseqdump)"'

# --- The synth reads slowly.
start_slow_synth slow-synth || exit 1
slow_log=$REC_LOG
start_tonmira slow-synth || exit 1
play_burst "$slow_log" 'a slow synth' "${REC_PORT%%:*}"
# An orderly end while I sounds: every note-off reaches the slow synth.
before=$(raw_lines "$slow_log")
stop_program
xdotool keyup i 2>/dev/null
wait_until 30 eval '[ "$(raw_lines "$slow_log")" -ge '"$((before + 97))"' ]'
check 'a slow synth: an orderly end turns every note off there' \
    test "$(events "$slow_log" "$((before + 1))")" = "$all_off"
check 'a slow synth: its queue never overflowed' eval '! grep -q ^Overflow "$slow_log"'
kill "$REC_PID"

# --- The synth stops reading for a while, Q held: the key presses meanwhile
# (800 messages) fill its queue, and what is in its queue stays there (a
# queue that overflows is emptied by the kernel); Q's note-off, sent once it
# is full, waits for it and comes before the next key W.
start_recorder stopped-synth || exit 1
stopped_pid=$REC_PID stopped_log=$REC_LOG stopped_client=${REC_PORT%%:*}
queue=$(input_pool "$stopped_client")
start_tonmira stopped-synth || exit 1
xdotool keydown q
wait_until 10 has_count "$stopped_log" 'on 48 127' 1
kill -STOP "$stopped_pid"
xdotool key --delay 5 $(for _ in $(seq 200); do echo e r; done)
xdotool keyup q
kill -CONT "$stopped_pid"
wait_until 10 eval '[ "$(input_in_use "$stopped_client")" = 0 ]' # it reads its queue
xdotool keydown w
wait_until 30 has_count "$stopped_log" 'on 50 127' 1
echo "a synth stopped for a while got $(n_events "$stopped_log") events; sounding there: $(sounding_at "$stopped_log")"
filled=$(events "$stopped_log" | sed '/^on 50 /,$d' | grep -vc ' 48 ')
echo "its queue holds $queue events; it got $filled of the key presses"
check 'a synth stopped for a while: it got all that its queue held (but the cells kept for notices)' test "$filled" -ge "$((${queue:-1000} - SEQUENCER_RESERVE))"
check 'a synth stopped for a while: Q'"'"'s note-off reached it, and nothing sounds there but W' \
    test "$(sounding_at "$stopped_log")|$(events "$stopped_log" | tail -n 1)" = "50 |on 50 127"
xdotool keyup w
click_at $(instrument_row 1)
check 'a synth stopped for a while: the instrument change shows no error box' no_box_within 3
wait_until 10 has_count "$stopped_log" 'program 1' 1
before=$(raw_lines "$stopped_log")
stop_program
wait_until 10 eval '[ "$(raw_lines "$stopped_log")" -ge '"$((before + 97))"' ]'
check 'and an orderly end turns every note off there' \
    test "$(events "$stopped_log" "$((before + 1))")" = "$all_off"
finish
