#!/usr/bin/env bash
# MIDI in on a real kernel sequencer (inside the VM, in a test session:
# Xvfb and PulseAudio). The kernel's virtual raw MIDI devices are the
# controllers: seen by the sequencer as hardware, as a USB keyboard is, and
# played by amidi writing to them as a player would. The program connects
# them at start and when plugged in, lights the keys of what comes in, and
# plays it through its output on its own channel.
. "$(dirname "$0")/../harness/lib.sh"
. "$(dirname "$0")/../harness/seqlib.sh"

# What the input's port is connected from, a port a line.
tonmira_inputs() {
    awk '/^Client/ { inside = /"Tonmira input"/ } /^  Port/ { port0 = /Port +0 :/ }
         inside && port0 && /Connected From:/ { sub(/.*Connected From: /, ""); gsub(/, /, "\n"); print }' \
        /proc/asound/seq/clients | sed 's/\[.*\]//'
}
virmidi_port() { # virmidi_port N: the sequencer address of virtual raw MIDI device N of card 0
    awk -v want="Virtual Raw MIDI 0-$1" '$0 ~ "\"" want "\"" && /^Client/ { sub(/^Client +/, ""); sub(/ .*/, ""); print $0 ":0" }' \
        /proc/asound/seq/clients
}
play() { amidi -p "hw:0,$1" -S "$2"; } # play DEVICE HEX: a controller's bytes
# raw LOG: aseqdump's event lines as they came, channel and all ("Note on 2, note 60, velocity 100").
raw_events() { grep -E 'Note (on|off)|Control change|Program change|Pitch bend' "$1" | sed 's/^ *[0-9]*:[0-9]* *//; s/  */ /g'; }
# lit N: whether key panel N shows a note that came in (the band across its lower part).
window_pixel() { xwd -id "$WID" -silent | /usr/bin/convert xwd:- -format "%[pixel:p{$1,$2}]" info:; }
lit() { read -r x y <<<"$(key_centre "$1")"; [ "$(window_pixel "$x" "$y")" = "srgb(255,128,0)" ]; }
unlit() { ! lit "$1"; }

V0=$(virmidi_port 0) V1=$(virmidi_port 1)
echo "controllers: $V0 $V1"

# --- The list of inputs, and a port that is not there.
"$TONMIRA_BIN" --list-inputs >"$ARTIFACTS/inputs.txt" 2>&1; list_status=$?
cat "$ARTIFACTS/inputs.txt"
check '--list-inputs lists both controllers, and nothing of the system or of the program' \
    eval 'test "$list_status" = 0 && grep -q "^[0-9]  $V0 Virtual Raw MIDI 0-0: VirMIDI 0-0\$" "$ARTIFACTS/inputs.txt" &&
          grep -q "$V1 Virtual Raw MIDI 0-1" "$ARTIFACTS/inputs.txt" && ! grep -qE " 0:|Tonmira" "$ARTIFACTS/inputs.txt"'
"$TONMIRA_BIN" --input "no such keyboard" >"$ARTIFACTS/no-input.txt" 2>&1; status=$?
check 'an input that is not there: one line and status 2' \
    test "$status $(wc -l <"$ARTIFACTS/no-input.txt")" = "2 1"

# --- Every controller connected at start; a note from one lights its key and
# reaches the external synth once, on the program's channel (3).
start_recorder synth || exit 1
synth_log=$REC_LOG synth_port=$REC_PORT
start_tonmira channel3 "$(wrapper channel3 "$TONMIRA_BIN" --output "$synth_port" --channel 3)" || exit 1
check "both controllers are connected at start ($V0, $V1)" \
    test "$(tonmira_inputs | sort | tr '\n' ' ')" = "$(printf '%s\n' "$V0" "$V1" | sort | tr '\n' ' ')"
"$TONMIRA_BIN" --list-outputs >"$ARTIFACTS/outputs-running.txt" 2>&1
check 'the input is no output' eval '! grep -q Tonmira "$ARTIFACTS/outputs-running.txt"'
unlit 13 || echo "p13 is lit before any note"
play 0 '90 3C 64'
check 'a note-on 60 from the controller on channel 1 reaches the synth on channel 3 with its velocity' \
    wait_until 10 eval 'raw_events "$synth_log" | grep -q "^Note on 2, note 60, velocity 100"'
check 'and lights p13' wait_until 10 lit 13
screenshot "$ARTIFACTS/lit.png"
play 0 'B0 40 7F'
play 1 '80 3C 40'   # the other controller's note-off of a note it never played: passed on too
play 0 '80 3C 00'
check 'its note-off and sustain go on, on channel 3' \
    wait_until 10 eval 'test "$(raw_events "$synth_log" | grep -c "^Note off 2, note 60")" = 2 &&
                         raw_events "$synth_log" | grep -q "^Control change 2, controller 64, value 127"'
check 'and p13 goes out' wait_until 10 unlit 13
check 'the note came once' test "$(raw_events "$synth_log" | grep -c '^Note on 2, note 60')" = 1
play 0 'B0 40 00'

# A program change from the controller chooses the instrument in the list, as
# a click there would: the synth gets it once, on channel 3.
play 0 'C0 18'
check 'a program change 24 from the controller reaches the synth on channel 3' \
    wait_until 10 eval 'raw_events "$synth_log" | grep -q "^Program change 2, program 24"'

# The loop: the program's output connected back to its input. A key played on
# screen reaches the synth once, and so does a note from the controller.
aconnect Tonmira:0 'Tonmira input:0'
check 'aconnect Tonmira:0 to its input connects them' wait_until 5 eval 'tonmira_inputs | grep -qv "^$V0\$\|^$V1\$"'
before=$(raw_events "$synth_log" | wc -l)
xdotool keydown q; wait_until 10 eval 'raw_events "$synth_log" | grep -q "^Note on 2, note 48, velocity 127"'
xdotool keyup q; wait_until 10 eval 'raw_events "$synth_log" | grep -q "^Note off 2, note 48"'
play 0 '90 3E 50'; play 0 '80 3E 00'
wait_until 10 eval 'raw_events "$synth_log" | grep -q "^Note off 2, note 62"'
# Anything passed on again would be behind these; one more key marks the end.
xdotool keydown w; xdotool keyup w
wait_until 10 eval 'raw_events "$synth_log" | grep -q "^Note off 2, note 50"'
raw_events "$synth_log" | tail -n +$((before + 1)) >"$ARTIFACTS/loop.txt"
check 'with the output connected to the input, each note reaches the synth once (6 events)' \
    test "$(grep -c '^Note' "$ARTIFACTS/loop.txt")" = 6
cat "$ARTIFACTS/loop.txt"

# SIGKILL with a controller's key held: the guardian turns the note off.
play 0 '90 40 70'
wait_until 10 eval 'raw_events "$synth_log" | grep -q "^Note on 2, note 64"'
kill -KILL "$TONMIRA_PID"; wait "$TONMIRA_PID" 2>/dev/null
check 'killed (SIGKILL) with a controller key held: that note-off reaches the synth' \
    wait_until 10 eval 'raw_events "$synth_log" | grep -q "^Note off 2, note 64"'
wait_until 10 tonmira_client_gone

# --- --no-thru lights the keys and plays nothing of it; --input none
# connects nothing.
start_tonmira no-thru "$(wrapper no-thru "$TONMIRA_BIN" --output "$synth_port" --no-thru)" || exit 1
before=$(raw_events "$synth_log" | wc -l)
play 0 '90 3C 64'
check 'with --no-thru a note from the controller lights p13' wait_until 10 lit 13
play 0 '80 3C 00'
xdotool keydown e; xdotool keyup e   # a key of the window's, behind it
wait_until 10 eval 'raw_events "$synth_log" | grep -q "^Note off 0, note 52"'
check 'and reaches the synth not at all (only the key of the window)' \
    test "$(raw_events "$synth_log" | tail -n +$((before + 1)) | grep -c '^Note')" = 2
stop_program
start_tonmira none "$(wrapper none "$TONMIRA_BIN" --output "$synth_port" --input none)" || exit 1
check 'with --input none no controller is connected' test -z "$(tonmira_inputs)"
stop_program
# The menu's Input, worked by its letters while the program runs: "No
# input" lets both controllers go at once, "Every controller" connects them
# again; the choice kept in the settings file.
conf=${XDG_CONFIG_HOME:-$HOME/.config}/tonmira/tonmira.conf
menu_input() { # menu_input LETTER: Menu key, Input, the entry of LETTER
    xdotool key Menu
    wait_until 5 eval '[ "$(menus_shown)" -ge 1 ]'
    xdotool key n "$1"
    wait_until 5 eval '[ "$(menus_shown)" -eq 0 ]'
}
start_tonmira menu-input "$(wrapper menu-input "$TONMIRA_BIN" --output "$synth_port")" || exit 1
wait_until 10 eval 'test "$(tonmira_inputs | wc -l)" = 2'
menu_input o
check 'the menu'\''s "No input" lets both controllers go at once' wait_until 10 eval 'test -z "$(tonmira_inputs)"'
check 'and is kept' grep -qx 'input=none' "$conf"
menu_input e
check 'its "Every controller" connects both again' wait_until 10 eval 'test "$(tonmira_inputs | sort | tr "\n" " ")" = "$(printf "%s\n" "$V0" "$V1" | sort | tr "\n" " ")"'
before=$(raw_events "$synth_log" | wc -l)
play 0 '90 3C 64'
play 0 '80 3C 00'
check 'and plays through again' wait_until 10 eval 'raw_events "$synth_log" | tail -n +$((before + 1)) | grep -q "^Note off"'
stop_program
check 'every controller kept' grep -qx 'input=controllers' "$conf"
rm -f "$conf"
start_tonmira one "$(wrapper one "$TONMIRA_BIN" --output "$synth_port" --input "$V1")" || exit 1
check "with --input $V1 that one alone is connected" test "$(tonmira_inputs)" = "$V1"

# --- The controller unplugged (its device unbound, as a USB keyboard that is
# pulled out) with a key held: its note is turned off; plugged in again, it
# is connected again.
before=$(raw_events "$synth_log" | wc -l)
play 1 '90 43 60'
wait_until 10 eval 'raw_events "$synth_log" | grep -q "^Note on 0, note 67"'
check 'p20 is lit by the held note' wait_until 10 lit 20
unbind=/sys/bus/platform/drivers/snd_virmidi
echo snd_virmidi.0 >"$unbind/unbind"
check 'unplugged with a key held, the controller leaves its note-off at the synth' \
    wait_until 10 eval 'raw_events "$synth_log" | grep -q "^Note off 0, note 67"'
check 'and p20 goes out' wait_until 10 unlit 20
echo snd_virmidi.0 >"$unbind/bind"
wait_until 10 eval 'V1=$(virmidi_port 1); test -n "$V1"'
check "plugged in again, it is connected again by its name ($V1)" wait_until 10 eval 'test "$(tonmira_inputs)" = "$V1"'
stop_program

# --- A controller plugged in while the program runs (the module loaded).
rmmod snd_virmidi snd_seq_virmidi 2>&1
start_tonmira plug "$(wrapper plug "$TONMIRA_BIN" --output "$synth_port")" || exit 1
check 'no controller yet' test -z "$(tonmira_inputs)"
insmod /run/vm-modules/snd-seq-virmidi.ko 2>/dev/null
insmod /run/vm-modules/snd-virmidi.ko midi_devs=1
wait_until 10 eval 'V0=$(virmidi_port 0); test -n "$V0"'
check "a controller plugged in while the program runs is connected ($V0)" wait_until 10 eval 'test "$(tonmira_inputs)" = "$V0"'
play 0 '90 3C 64'; play 0 '80 3C 00'
check 'and plays the synth' wait_until 10 eval 'test "$(raw_events "$synth_log" | grep -c "^Note on 0, note 60")" -ge 1'
stop_program
stop_recorders

# --- Through the built-in synthesizer: a note from the controller sounds at
# its pitch (A4, 440 Hz) at the null sink.
start_tonmira built-in "$(wrapper built-in "$TONMIRA_BIN" --output built-in)" || exit 1
check 'the controller is connected while the built-in synthesizer plays' wait_until 10 eval 'test "$(tonmira_inputs)" = "$V0"'
record_start "$ARTIFACTS/built-in.raw"
play 0 '90 45 7F'; sleep 1.2; play 0 '80 45 00'
record_stop
pitch=$(measure pitch 0.15 0.5)
echo "built-in synthesizer from the controller: pitch $pitch Hz"
check 'a note from the controller sounds through the built-in synthesizer as A4' num_between "$pitch" 432 448
stop_program
finish
