#!/usr/bin/env bash
# The external-synth path on a real kernel sequencer (run inside the VM, in a
# test session: Xvfb and PulseAudio). Sequencer clients of ALSA's own tools
# receive what the program sends while it is played as a user plays it:
# XTest clicks and keys on the real window.
. "$(dirname "$0")/../harness/lib.sh"
. "$(dirname "$0")/../harness/seqlib.sh"

press_key_panel() { # press_key_panel N: mouse down, a short hold, mouse up on panel N
    read -r x y <<<"$(key_centre "$1")"
    move_to "$x" "$y"; xdotool mousedown 1; sleep 0.3; xdotool mouseup 1
}

echo "sequencer: $(grep -c '^Client' /proc/asound/seq/clients) clients at the start"

# --- Which ports are outputs, in which order, and the first gets the notes.
# Two virtual raw MIDI ports (clients 16, 17) and a recorder after them.
start_recorder order || exit 1
"$TONMIRA_BIN" --list-outputs >"$ARTIFACTS/list.txt" 2>&1; list_status=$?
cat "$ARTIFACTS/list.txt"
expected="0  16:0 Virtual Raw MIDI 0-0: VirMIDI 0-0
1  17:0 Virtual Raw MIDI 0-1: VirMIDI 0-1
2  $REC_PORT aseqdump
3  Built-in synthesizer"
check '--list-outputs lists every port that takes MIDI in client and port order, no Midi Through, the built-in synthesizer last' \
    test "$list_status $(cat "$ARTIFACTS/list.txt")" = "0 $expected"

# What reaches the first port comes out of its raw MIDI device (amidi writes
# each message's bytes in hex, a line each: "903C7F" before alsa-utils 1.2.14,
# "90 3C 7F" since).
received() { tr -d ' ' <"$ARTIFACTS/virmidi.txt" | grep -qi "^$1"; }
stdbuf -o0 amidi -p hw:0,0 -d >"$ARTIFACTS/virmidi.txt" 2>&1 &
amidi_pid=$!
started+=("$amidi_pid")
start_tonmira first-port || exit 1
check 'the program connects to the first port, 16:0' test "$(tonmira_connections)" = "16:0"
# With the program running, its own client is still no output.
"$TONMIRA_BIN" --list-outputs >"$ARTIFACTS/list-running.txt" 2>&1
check 'its own port is never listed as an output' test "$(cat "$ARTIFACTS/list-running.txt")" = "$expected"
press_key_panel 13
wait_until 10 received 903C7F
check 'a click on p13 reaches the first port as note-on 60, velocity 127' received 903C7F
check 'and its release as note-off 60' wait_until 5 received 803C7F
stop_program
kill "$amidi_pid" 2>/dev/null; wait "$amidi_pid" 2>/dev/null
stop_recorders
rmmod snd_virmidi snd_seq_virmidi 2>&1 || echo "the virtual raw MIDI ports stay"

# --- A recorder as the first output: notes, running status, instruments,
# Stop All, a second client by aconnect, and every ending.
start_recorder synth || exit 1
synth_log=$REC_LOG synth_port=$REC_PORT
start_tonmira recorder || exit 1
check "the recorder, now the first port ($synth_port), gets the connection" test "$(tonmira_connections)" = "$synth_port"

# Two keys held together: note-on, note-on, note-off, note-off, the second of
# each pair sent with running status by the window.
xdotool keydown q; wait_until 10 has_count "$synth_log" 'on 48 127' 1
xdotool keydown w; wait_until 10 has_count "$synth_log" 'on 50 127' 1
xdotool keyup q; wait_until 10 has_count "$synth_log" 'off 48 127' 1
xdotool keyup w; wait_until 10 has_count "$synth_log" 'off 50 127' 1
check 'keys Q and W held together arrive as four whole messages in order' \
    test "$(events "$synth_log" | tr '\n' ' ')" = "on 48 127 on 50 127 off 48 127 off 50 127 "

# aconnect shows the program's client and port, and a second client that is
# connected to it gets the same notes.
aconnect -l >"$ARTIFACTS/aconnect.txt"
check 'aconnect -l shows the client "Tonmira" with its port 0 "Tonmira"' \
    awk '/^client [0-9]+: .Tonmira./ { c = 1; next } c && /^ +0 .Tonmira/ { found = 1 } /^client/ { c = 0 } END { exit !found }' \
    "$ARTIFACTS/aconnect.txt"
start_recorder second || exit 1
second_log=$REC_LOG
aconnect Tonmira:0 "$REC_PORT"
check "aconnect Tonmira:0 $REC_PORT connects it" wait_until 5 connected_to "$REC_PORT"
press_key_panel 14
wait_until 10 has_count "$second_log" 'off 61 127' 1
check 'the second client gets the same note-on and note-off' \
    test "$(events "$second_log" | tr '\n' ' ')" = "on 61 127 off 61 127 "
check 'and so does the synth' test "$(events "$synth_log" | tail -n 2 | tr '\n' ' ')" = "on 61 127 off 61 127 "

# Choosing "Bright Acoustic Piano": Stop All's 97 note-offs, then the program change.
before=$(events "$synth_log" | wc -l)
click_at $(instrument_row 1)
wait_until 10 has_count "$synth_log" 'program 1' 1
after=$(events "$synth_log" | tail -n +"$((before + 1))")
check 'an instrument change arrives as program change 1 after the 97 note-offs' \
    test "$(grep -c '^off' <<<"$after") $(tail -n 1 <<<"$after")" = "97 program 1"
before=$(events "$synth_log" | wc -l)
click_at $(centre_of STOP_ALL)
wait_until 10 eval 'test "$(events "$synth_log" | wc -l)" -ge $((before + 97))' 
after=$(events "$synth_log" | tail -n +"$((before + 1))")
check '"Stop All Notes" sends the 97 note-offs, notes 0 to 96' \
    test "$(grep -c '^off' <<<"$after") $(awk '{ print $2 }' <<<"$after" | sort -n | uniq | wc -l) $(wc -l <<<"$after")" = "97 97 97"

# end_with NAME ACTION: holds I (middle C) down, ends the program by ACTION,
# and checks that the 97 note-offs came after the note-on and before the
# port closed (the program's client is gone from the sequencer).
all_off=$(seq 0 96 | sed 's/.*/off & 127/')
end_with() {
    local name=$1 action=$2 before after
    before=$(events "$synth_log" | wc -l)
    xdotool keydown i
    wait_until 10 eval 'test "$(events "$synth_log" | tail -n +"$((before + 1))" | grep -c "^on 60")" -ge 1' 
    eval "$action"
    wait_until 15 tonmira_client_gone
    xdotool keyup i 2>/dev/null
    wait_program
    after=$(events "$synth_log" | tail -n +"$((before + 1))")
    echo "$name: $(wc -l <<<"$after") events after the key, exit status $STATUS"
    check "$name: the note sounded, then the 97 note-offs went out, then the port closed" \
        test "$(head -n 1 <<<"$after")|$(tail -n 97 <<<"$after")|$(tonmira_client_gone && echo closed)" = "on 60 127|$all_off|closed"
}
close_box() { wmctrl -c 'Velquor Tonmira'; }
window_managed() { wmctrl -l 2>/dev/null | grep -q 'Velquor Tonmira'; }
openbox --sm-disable >"$ARTIFACTS/openbox.log" 2>&1 &
started+=($!)
wait_until 10 window_managed
xdotool windowfocus "$WID"
end_with 'the close box' close_box
check 'the close box: exit status 0' test "$STATUS" = 0
start_tonmira sigterm || exit 1
end_with SIGTERM 'kill -TERM $TONMIRA_PID'
check 'SIGTERM: exit status 0' test "$STATUS" = 0

# An X server of its own, killed under the program.
start_x_server x-lost
if DISPLAY=$XDISPLAY start_tonmira x-lost; then
    DISPLAY=$XDISPLAY end_with 'X server gone' 'kill -9 $XSERVER_PID'
    check 'X server gone: exit status 1' test "$STATUS" = 1
fi

# --- The synth goes away and comes back under the same name.
stop_recorders
start_recorder synth || exit 1
synth_log=$REC_LOG
start_tonmira lost || exit 1
press_key_panel 13
wait_until 10 has_count "$synth_log" 'off 60 127' 1
stop_recorders
wait_until 10 eval 'test -z "$(tonmira_connections)"' 
press_key_panel 15
box=$(wait_visible '^Error$')
check 'the first key after the synth went away shows the port'\''s message' test -n "$box"
if [ -n "$box" ]; then
    echo "box text: $(box_text "$box")"
    xdotool key Return
    wait_until 10 eval 'test -z "$(visible_now "^Error\$")"' 
fi
xdotool windowfocus "$WID" 2>/dev/null
press_key_panel 16
click_at $(instrument_row 0)         # "Acoustic Grand Piano": program 0, kept
xdotool windowfocus "$WID" 2>/dev/null
xdotool key q w e
check 'meanwhile no more boxes' no_box_within 2
check 'and the program runs on' kill -0 "$TONMIRA_PID"
start_recorder synth-again || exit 1
again_log=$REC_LOG
press_key_panel 17
wait_until 10 has_count "$again_log" 'off 64 127' 1
echo "the synth back at $REC_PORT got: $(events "$again_log" | tr '\n' ' ')"
check 'the synth back under the same name is found again, nothing stale: the chosen instrument, then the new note' \
    test "$(events "$again_log" | tr '\n' ' ')" = "program 0 on 64 127 off 64 127 "
check 'and connected again' test "$(tonmira_connections)" = "$REC_PORT"
stop_program
stop_recorders

# --- What a mode leaves set comes back with the synth: --hold pedal's pedal
# down by the Hold box, the wheel's modulation up; a synth started again is
# at rest, and gets them before the next note.
start_recorder synth || exit 1
start_tonmira set-lost "$(wrapper set-lost "$TONMIRA_BIN" --hold pedal --output "$REC_PORT")" || exit 1
click_at $(hold_tick)
read -r x y <<<"$(key_centre 13)"
move_to "$x" "$y"
xdotool click 4 click 4   # modulation 16
wait_until 10 has_count "$REC_LOG" 'cc 1 16' 1
stop_recorders
wait_until 10 eval 'test -z "$(tonmira_connections)"'
press_key_panel 15
box=$(wait_visible '^Error$')
if [ -n "$box" ]; then
    xdotool key Return
    wait_until 10 eval 'test -z "$(visible_now "^Error\$")"'
fi
xdotool windowfocus "$WID" 2>/dev/null
start_recorder synth-set-again || exit 1
press_key_panel 17
wait_until 10 has_count "$REC_LOG" 'off 64 127' 1
echo "the synth back got: $(events "$REC_LOG" | tr '\n' ' ')"
check 'a synth back after a restart gets the pedal down and the modulation again, then the note' \
    test "$(events "$REC_LOG" | tr '\n' ' ')" = "cc 64 127 cc 1 16 on 64 127 off 64 127 "
stop_program
stop_recorders

# --- Chosen outputs.
start_recorder chosen || exit 1
chosen_port=$REC_PORT
start_recorder other || exit 1
other_port=$REC_PORT
# By number, by address, by a part of the name in another case (both are
# "aseqdump": the first that has it).
for choice in "1=$other_port" "$other_port=$other_port" "ASEQ=$chosen_port"; do
    "$TONMIRA_BIN" --output "${choice%%=*}" >"$ARTIFACTS/tonmira-output.log" 2>&1 &
    TONMIRA_PID=$!; started+=("$TONMIRA_PID")
    wait_until 20 connected_to "${choice#*=}"
    check "--output ${choice%%=*} plays ${choice#*=}" test "$(tonmira_connections)" = "${choice#*=}"
    stop_program
done
"$TONMIRA_BIN" --output=NOSUCH >"$ARTIFACTS/no-such.txt" 2>&1; status=$?
check 'an unknown output: one line, exit status 2' test "$status $(wc -l <"$ARTIFACTS/no-such.txt")" = "2 1"
# The menu's choices kept: the output (the second recorder), and with
# "Remember instrument and octave" the instrument, sent at the start before
# any key.
mkdir -p "$HOME/.config/tonmira"
printf '[tonmira]\noutput=%s aseqdump\nrememberInstrument=true\ninstrument=5\n' "$other_port" \
    >"$HOME/.config/tonmira/tonmira.conf"
"$TONMIRA_BIN" >"$ARTIFACTS/tonmira-kept.log" 2>&1 &
TONMIRA_PID=$!; started+=("$TONMIRA_PID")
wait_until 20 connected_to "$other_port"
check 'the output kept in the settings plays' test "$(tonmira_connections)" = "$other_port"
check 'and gets the instrument kept at the start, before any key' wait_until 10 has_count "$REC_LOG" 'program 5' 1
stop_program
rm -f "$HOME/.config/tonmira/tonmira.conf"
stop_recorders

# --- The built-in synthesizer, chosen by name, offers what it plays on the
# readable port for recording.
start_tonmira built-in "$(wrapper built-in "$TONMIRA_BIN" --output built-in)" || exit 1
check 'the built-in synthesizer connects to no port' test -z "$(tonmira_connections)"
start_recorder daw -p Tonmira:0 || exit 1
daw_log=$REC_LOG
read -r x y <<<"$(key_centre 13)"
move_to "$x" "$y"
record_start "$ARTIFACTS/built-in.raw"
xdotool mousedown 1; sleep 1.2; xdotool mouseup 1
record_stop
wait_until 10 has_count "$daw_log" 'off 60 127' 1
check 'a client recording from Tonmira:0 gets the note that sounds' \
    test "$(events "$daw_log" | tr '\n' ' ')" = "on 60 127 off 60 127 "
pitch=$(measure pitch 0.15 0.5)
echo "built-in synthesizer: pitch $pitch Hz"
check 'and it sounds as middle C' num_between "$pitch" 255 268
stop_program
stop_recorders

# --- A real FluidSynth on the sequencer, playing into the session's sink.
# (-s: with neither a shell nor a server it would end at once; no reverb or
# chorus and a deeper buffer, so that it keeps up under emulation)
fluidsynth -a pulseaudio -m alsa_seq -i -s -q -g 1.0 -r 48000 -R 0 -C 0 -z 512 -c 8 \
    -o audio.pulseaudio.adjust-latency=0 -o midi.alsa_seq.id=vm /usr/share/sounds/sf2/default-GM.sf2 >"$ARTIFACTS/fluidsynth.log" 2>&1 &
started+=($!)
fluid_pid=$!
wait_until 60 grep -q '"FLUID Synth (vm)"' /proc/asound/seq/clients ||
    { echo "FluidSynth did not come up (running: $(kill -0 $fluid_pid 2>/dev/null && echo yes || echo no))"; cat /proc/asound/seq/clients; }
"$TONMIRA_BIN" --list-outputs >"$ARTIFACTS/list-fluid.txt" 2>&1
check 'FluidSynth is the first output' grep -q '^0  [0-9]*:0 FLUID Synth (vm): Synth input port (vm:0)$' "$ARTIFACTS/list-fluid.txt"
start_tonmira fluidsynth || exit 1
fluid_port=$(sed -n 's/^0  \([0-9]*:0\) FLUID Synth (vm).*/\1/p' "$ARTIFACTS/list-fluid.txt")
check "the program plays FluidSynth ($fluid_port)" test -n "$fluid_port" -a "$(tonmira_connections)" = "$fluid_port"
read -r x y <<<"$(key_centre 13)"
move_to "$x" "$y"
record_start "$ARTIFACTS/fluidsynth.raw"
xdotool mousedown 1; sleep 1.2; xdotool mouseup 1
record_stop
pitch=$(measure pitch 0.15 0.5)
echo "FluidSynth on the sequencer: pitch $pitch Hz"
check 'FluidSynth sounds p13 as middle C' num_between "$pitch" 255 268
stop_program

# --- Expression on the sequencer (--hold pedal): the synth and a DAW on
# the readable port get the pedal, Q's own note-off while it is down, the
# pedal up; a drag on p13 bends, and the bend goes back to centre right
# behind the release's note-off; the wheel's modulation stays until "Stop
# All Notes" puts it to 0 ahead of its note-offs.
start_recorder expression-synth || exit 1
expression_log=$REC_LOG
start_tonmira pedal "$(wrapper pedal "$TONMIRA_BIN" --hold pedal --output "$REC_PORT")" || exit 1
start_recorder expression-daw -p Tonmira:0 || exit 1
expression_daw=$REC_LOG
xdotool keydown space; sleep 0.1; xdotool key q; sleep 0.1; xdotool keyup space
read -r x y <<<"$(key_centre 13)"
move_to "$x" "$y"
xdotool mousedown 1; sleep 0.2
for step in 20 40 80; do xdotool mousemove --window "$WID" "$x" "$((y - step))"; sleep 0.05; done
xdotool mouseup 1; sleep 0.1
move_to "$x" "$y"
xdotool click 4 click 4   # two notches of the wheel, up
click_at $(centre_of STOP_ALL)
wait_until 10 eval 'test "$(events "$expression_log" | grep -c "^off")" -ge 99'
got=$(events "$expression_log" | grep -v '^off [0-9]* 127$' | tr '\n' ' ')
echo "expression: the synth got $(events "$expression_log" | wc -l) events; but for note-offs: $got"
check 'the pedal goes down, Q plays and ends with its own note-off, the pedal goes up' \
    test "$(events "$expression_log" | head -n 4 | tr '\n' ' ')" = "cc 64 127 on 48 127 off 48 127 cc 64 0 "
check 'a drag up on p13 bends up to the top, and the bend is centred right behind the note-off' \
    test "$(events "$expression_log" | sed -n 5p)|$(events "$expression_log" | awk '$1 == "bend" { print $2 }' | sort -n | tail -n 1)" = "on 60 127|8191"
check 'right behind the release' \
    eval 'events "$expression_log" | grep -A1 "^off 60 127" | head -n 2 | tr "\n" " " | grep -qx "off 60 127 bend 0 "'
check 'the wheel sets modulation 8 then 16; Stop All Notes puts the pedal up and the modulation to 0 before its note-offs' \
    eval 'events "$expression_log" | grep -B3 -m1 "^off 0 127" | tr "\n" " " | grep -qx "cc 1 16 cc 64 0 cc 1 0 off 0 127 "'
stop_program
check 'a DAW on the readable port got the same, pedal and all' \
    test "$(events "$expression_daw" | md5sum)" = "$(events "$expression_log" | md5sum)"
stop_recorders

# --- The velocity and channel the command line chooses, in a take that
# arecordmidi records from the program's port: p13 clicked at its top and at
# its bottom (--velocity-by-position), the computer key Q (the --velocity
# value), then "Stop All Notes", all on channel 10.
start_tonmira options "$(wrapper options "$TONMIRA_BIN" --velocity 90 --velocity-by-position --channel 10)" || exit 1
before_take=$(tonmira_connections | wc -l)
arecordmidi -p Tonmira:0 "$ARTIFACTS/take.mid" >"$ARTIFACTS/arecordmidi.log" 2>&1 &
take_pid=$!
started+=("$take_pid")
wait_until 10 eval 'test "$(tonmira_connections | wc -l)" -gt "$before_take"'
read -r x _ <<<"$(key_centre 13)"
for y in $((KEYS_TOP + 1)) $((KEYS_TOP + WHITE_HEIGHT - 1)); do # a row below the key's top, and its last row
    move_to "$x" "$y"; xdotool mousedown 1; sleep 0.3; xdotool mouseup 1; sleep 0.2
done
xdotool key --delay 300 q
click_at $(centre_of STOP_ALL)
sleep 1
kill -INT "$take_pid"; wait "$take_pid" 2>/dev/null
stop_program
# The take's channel messages, one a line in hex: "99 3c 02".
/usr/bin/python3 - "$ARTIFACTS/take.mid" >"$ARTIFACTS/take.txt" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
pos = 14  # after the header chunk
while pos + 8 <= len(data):
    kind, size = data[pos:pos + 4], int.from_bytes(data[pos + 4:pos + 8], "big")
    track, pos = data[pos + 8:pos + 8 + size], pos + 8 + size
    if kind != b"MTrk":
        continue
    i, status = 0, 0
    while i < len(track):
        while track[i] & 0x80:  # the delta time
            i += 1
        i += 1
        if track[i] & 0x80:
            status, i = track[i], i + 1
        if status == 0xFF:  # meta event: type, length, data
            length = track[i + 1]
            i += 2 + length
            status = 0
            continue
        if status in (0xF0, 0xF7):
            length = track[i]
            i += 1 + length
            continue
        n = 1 if status & 0xF0 in (0xC0, 0xD0) else 2
        print(" ".join("%02x" % b for b in (status, *track[i:i + n])))
        i += n
PY
echo "take: $(wc -l <"$ARTIFACTS/take.txt") messages, the first: $(head -n 6 "$ARTIFACTS/take.txt" | tr '\n' ',')"
check 'the take: p13 at its top at velocity 2, at its bottom at 127, Q at 90, each on channel 10, the note-offs at 127' \
    test "$(head -n 6 "$ARTIFACTS/take.txt" | tr '\n' ',')" = "99 3c 02,89 3c 7f,99 3c 7f,89 3c 7f,99 30 5a,89 30 7f,"
check 'and "Stop All Notes" as 97 note-offs on channel 10, nothing on another channel' \
    test "$(tail -n +7 "$ARTIFACTS/take.txt" | grep -c '^89 ..  *7f$') $(grep -vc '^[89c]9 ' "$ARTIFACTS/take.txt")" = "97 0"
finish
