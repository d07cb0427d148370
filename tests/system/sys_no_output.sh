#!/usr/bin/env bash
# No audio server and no sequencer: the error box comes before the window and
# says what is missing, and each output tried with its reason; afterwards the
# window works, silently, with no more boxes. Ended by a signal while that box is open, the program ends at once,
# with status 0, and its window never opens.
. "$(dirname "$0")/../harness/lib.sh"
"$TONMIRA_BIN" ${TONMIRA_TEST_OUTPUT:+--output "$TONMIRA_TEST_OUTPUT"} >"$ARTIFACTS/tonmira-no-output.log" 2>&1 &
TONMIRA_PID=$!
started+=("$TONMIRA_PID")
box=$(wait_visible '^Error$')
check 'an error box titled "Error" appears' test -n "$box"
main=$(visible_now '^Velquor Tonmira$')
check 'it comes before the main window' test -z "$main"
screenshot "$ARTIFACTS/no-output-box.png"

text=$(box_text "$box")
echo "box text: $text"
check 'the text says the audio output is missing and what to start' grep -q 'PulseAudio' <<<"$text"
check 'and each output tried with its own reason' \
    grep -Eq 'Tried: pipewire \([^()]+\), pulseaudio \([^()]+\), alsa \([^()]+\), jack \([^()]+\)\.' <<<"$text"

xdotool key Return
WID=$(wait_visible '^Velquor Tonmira$')
check 'after OK the window opens' test -n "$WID"
if [ -n "$WID" ]; then
    for n in 1 13 14 37; do read -r x y <<<"$(key_centre $n)"; click_at "$x" "$y"; done
    xdotool windowfocus "$WID" 2>/dev/null; xdotool key q w e space; sleep 0.5
    more=$(visible_now '^Error$')
    check 'playing shows no more boxes' test -z "$more"
    check 'the program still runs' kill -0 "$TONMIRA_PID"
fi
stop_started

"$TONMIRA_BIN" ${TONMIRA_TEST_OUTPUT:+--output "$TONMIRA_TEST_OUTPUT"} >"$ARTIFACTS/tonmira-no-output-signal.log" 2>&1 &
pid=$!
started+=("$pid")
box=$(wait_visible '^Error$')
check 'the error box is open again' test -n "$box"
term_watching_window "$pid"
check 'SIGTERM with the box open ends the program' test "$STATUS" != running
echo "exit status after SIGTERM with the box open: $STATUS"
check 'with exit status 0' test "$STATUS" = 0
check 'and its window did not open meanwhile' test -z "$SHOWN"
finish
