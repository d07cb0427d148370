# Helpers for the system tests, sourced inside tests/harness/session.sh.
# Every wait is bounded; every process started here is stopped by its pid,
# and a server started here dies with the test's shell, however it ends.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/procs.sh"
. "$(dirname "${BASH_SOURCE[0]}")/xdisplay.sh"
. "$(dirname "${BASH_SOURCE[0]}")/layout.sh"
: "${TONMIRA_BIN:?}" "${SOUNDCHECK:?}" "${ARTIFACTS:?}"
mkdir -p "$ARTIFACTS"
started=()
stop_started() {
    stop_pids "${started[@]}"
    started=()
}
trap stop_started EXIT

. "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
finish() {
    stop_started
    checks_done
}

# The output the tests' program plays: the built-in synthesizer, so that a
# test on a musician's machine never plays that machine's first MIDI port.
# A test that wants another gives --output itself; TONMIRA_TEST_OUTPUT=""
# leaves the choice to the program (the VM's tests, whose sequencer is the
# test's own).
TONMIRA_TEST_OUTPUT=${TONMIRA_TEST_OUTPUT-Built-in synthesizer}
# output_option ARGUMENT...: the --output option to add to a command line
# (nothing where it chooses one already or the test leaves it to the program).
output_option() {
    local arg
    [ -n "$TONMIRA_TEST_OUTPUT" ] || return 0
    for arg in "$@"; do
        case "$arg" in --output | --output=* | -o | --list-outputs | -l) return 0 ;; esac
    done
    printf '%s\0%s\0' --output "$TONMIRA_TEST_OUTPUT"
}
# start_tonmira NAME [PROGRAM [ARGUMENT...]]: starts the program (or
# PROGRAM, built like it and passing its arguments on, or a command that
# runs it in its own process) playing TONMIRA_TEST_OUTPUT unless the
# arguments choose, and waits for its window; sets TONMIRA_PID and WID. The
# endings host plays its own recording device and is given no output.
start_tonmira() {
    local name=$1 more=()
    shift
    [ $# -gt 0 ] || set -- "$TONMIRA_BIN"
    [ "$1" = "${ENDINGS_HOST:-}" ] || mapfile -d '' more < <(output_option "$@")
    "$@" "${more[@]}" >"$ARTIFACTS/tonmira-$name.log" 2>&1 &
    TONMIRA_PID=$!
    started+=("$TONMIRA_PID")
    WID=$(wait_visible '^Velquor Tonmira$')
    [ -n "$WID" ] || { echo "the window did not appear"; return 1; }
    xdotool windowfocus --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID"
    wait_until 3 eval '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$WID" ]' ||
        { echo "the window did not take the keyboard"; return 1; }
}

# wait_program: waits up to 10 s for the program to end, then kills it;
# sets STATUS ("running" if it had to be killed).
wait_program() {
    if ! wait_until 10 pid_gone "$TONMIRA_PID"; then
        kill -9 "$TONMIRA_PID"; wait "$TONMIRA_PID" 2>/dev/null; STATUS=running
    else
        wait "$TONMIRA_PID"; STATUS=$?
    fi
}
# start_x_server NAME: an X server of its own, to be killed under the
# program; sets XDISPLAY (":N") and XSERVER_PID.
start_x_server() {
    start_xvfb "$ARTIFACTS/$1-xvfb.log" -screen 0 1024x768x24 || return 1
    XSERVER_PID=$XVFB_PID XDISPLAY=$XVFB_DISPLAY
    started+=("$XSERVER_PID")
}

# A point of the client area by client coordinates (layout.sh
# has the controls' places).
move_to() { xdotool mousemove --window "$WID" "$1" "$2"; sleep 0.05; }
# A second press near the first within the double-click interval is a double
# click to the toolkit (the logo ignores one), however quick the machine: a
# click where the last one was waits until that interval has passed since
# it. The interval and the distance are the toolkit's own in this session
# (click_hints, beside the sound checker), read at the first such click.
LAST_CLICK=
click_at() {
    move_to "$1" "$2"
    local window x y at
    read -r window x y at <<<"$LAST_CLICK"
    if [ "$window" = "$WID" ]; then
        [ -n "${CLICK_HINTS:-}" ] || CLICK_HINTS=$("${CLICK_HINTS_BIN:-$(dirname "$SOUNDCHECK")/click_hints}" 2>>"$ARTIFACTS/click_hints.log") ||
            { echo "click_hints did not run: Qt's default, 400 ms and 5 pixels" >&2; CLICK_HINTS="400 5"; }
        local interval distance dx=$(( $1 - x )) dy=$(( $2 - y ))
        read -r interval distance <<<"$CLICK_HINTS"
        if [ "${dx#-}" -le "$distance" ] && [ "${dy#-}" -le "$distance" ]; then
            local end=$(( at + (interval + 10) * 1000000 ))
            until [ "$(date +%s%N)" -ge "$end" ]; do sleep 0.02; done
        fi
    fi
    xdotool click 1
    LAST_CLICK="$WID $1 $2 $(date +%s%N)"
    sleep 0.1                              # pacing: a caller waits for what the click does
}
# Records the null sink's monitor into FILE until record_stop.
record_start() {
    RECORDING=$1
    parec --device="${TONMIRA_TEST_SINK}.monitor" --format=s16le --rate=48000 --channels=1 \
        --latency-msec=20 >"$RECORDING" 2>"$ARTIFACTS/parec.log" &
    RECORDER_PID=$!
    started+=("$RECORDER_PID")
    # Recording once the monitor's first samples are in the file (a server
    # just continued may first work through what came while it stood
    # still); then a lead-in of silence, so that a sound is never cut at
    # the start.
    wait_until 5 test -s "$RECORDING" || { echo "the recorder wrote nothing in 5 s" >&2; return 1; }
    sleep 0.3
}
record_stop() {
    sleep 0.2
    kill "$RECORDER_PID" 2>/dev/null
    wait "$RECORDER_PID" 2>/dev/null
}
measure() { "$SOUNDCHECK" "$RECORDING" "$@"; }
# Whether the recording holds a sound yet; whether its last SECONDS are silent.
sound_recorded() { "$SOUNDCHECK" "$RECORDING" onset >/dev/null; }
recorded_quiet() { "$SOUNDCHECK" "$RECORDING" quiet "$1"; }

# The process id of the audio server the program plays to: PulseAudio, or in
# a PipeWire session PipeWire's own daemon (the program plays to it natively;
# pipewire-pulse only serves the recorder).
audio_server_pid() {
    if [ "$TONMIRA_AUDIO" = pipewire ]; then cat "$TONMIRA_SESSION_DIR/pipewire.pid"; else echo "$TONMIRA_PULSE_PID"; fi
}

null_sink_there() { pactl list short sinks 2>/dev/null | grep -q tonmira_null; }

# Starts the audio server again after it was killed, and waits until its
# sink is there. In a PipeWire session: the daemon with WirePlumber, and a
# new pipewire-pulse (the old one lost its daemon).
restart_audio_server() {
    if [ "$TONMIRA_AUDIO" = pipewire ]; then
        kill "$TONMIRA_PULSE_PID" 2>/dev/null
        setpriv --pdeathsig KILL "$(dirname "${BASH_SOURCE[0]}")/pipewire_daemon.sh" &
        started+=($!)
        wait_until 10 test -S "$XDG_RUNTIME_DIR/pipewire-0" || { echo "PipeWire did not start again"; return 1; }
        XDG_CONFIG_HOME="$TONMIRA_SESSION_DIR/config" XDG_STATE_HOME="$TONMIRA_SESSION_DIR/state" \
            setpriv --pdeathsig KILL pipewire-pulse >>"$ARTIFACTS/pipewire-pulse-again.log" 2>&1 &
        TONMIRA_PULSE_PID=$!
        started+=($!)
    else
        setpriv --pdeathsig KILL "$TONMIRA_PULSE_SERVER" >/dev/null 2>&1 &
        TONMIRA_PULSE_PID=$!
        started+=($!)
    fi
    wait_pulse || return 1
    wait_until 10 null_sink_there || { echo "the null sink did not come back"; return 1; }
    pactl set-default-sink tonmira_null 2>/dev/null
    return 0
}

# Waits (at most ten seconds) until the program's stream plays to the
# server; true when it does.
tonmira_stream_there() { pactl list sink-inputs 2>/dev/null | grep -q 'application.name = "Tonmira"'; }
wait_tonmira_stream() { wait_until 10 tonmira_stream_there; }

# Whether the program's stream rests: PulseAudio's is let go of, PipeWire's
# node made inactive.
tonmira_rests() {
    if [ "$TONMIRA_AUDIO" = pipewire ]; then
        pw-dump 2>/dev/null | python3 -c '
import json, sys
nodes = [o for o in json.load(sys.stdin) if o.get("type") == "PipeWire:Interface:Node"
         and o.get("info", {}).get("props", {}).get("node.name") == "tonmira"]
sys.exit(0 if nodes and all(n["info"].get("state") != "running" for n in nodes) else 1)'
    else
        ! pactl list sink-inputs 2>/dev/null | grep -q 'application.name = "Tonmira"'
    fi
}

# Waits up to 20 s for the stream to rest, looking every 0.1 s (a look at
# PipeWire's graph is costly); fails if it does not.
wait_rests() { WAIT_STEP=0.1 wait_until 20 tonmira_rests; }

# Which output of the program's plays: its PipeWire node (by serial: ids are
# used again), or its PulseAudio client (a stream that rests and wakes keeps
# it; a replaced output does not).
tonmira_output_id() {
    if [ "$TONMIRA_AUDIO" = pipewire ]; then
        pw-dump 2>/dev/null | python3 -c '
import json, sys
print(" ".join(str(o["info"]["props"].get("object.serial")) for o in json.load(sys.stdin) if o.get("type") == "PipeWire:Interface:Node"
      and o.get("info", {}).get("props", {}).get("node.name") == "tonmira"))'
    else
        pactl list clients 2>/dev/null | awk '/^Client #/ { id = $2 } /application.name = "Tonmira"/ { print id }'
    fi
}

# Seconds since the epoch, with fractions; and arithmetic on such numbers.
now_s() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.3f\", $* }"; }

# ended_watching_window PID: whether PID has ended; sets SHOWN to "yes" if
# the main window shows meanwhile.
ended_watching_window() {
    [ -n "$(visible_now '^Velquor Tonmira$')" ] && SHOWN=yes
    pid_gone "$1"
}
# term_watching_window PID: SIGTERM to PID, then up to 5 s for it to end,
# looking meanwhile whether the main window shows; sets SHOWN ("yes" or
# empty) and STATUS (its exit status, or "running").
term_watching_window() {
    kill -TERM "$1"
    SHOWN=
    wait_until 5 ended_watching_window "$1"
    STATUS=running
    kill -0 "$1" 2>/dev/null && return 0
    wait "$1"; STATUS=$?
}

# hold_answers WHAT LIMIT_MS LABEL [X Y]: a click on the key at X Y if given,
# then on "Hold Notes"; checks (as LABEL) that the box shows checked within
# LIMIT_MS of the first click (looking until then, however quick the
# machine), then unchecks it and waits until it shows so.
hold_answers() {
    local before start took
    before=$(hold_box)
    start=$(date +%s%N)
    [ $# -ge 5 ] && click_at "$4" "$5"
    click_at $(hold_tick)
    wait_until "$(calc "$2 / 1000")" eval '[ "$(hold_box)" != "$before" ]'
    took=$(( ($(date +%s%N) - start) / 1000000 ))
    echo "$1: \"Hold Notes\" shown checked after $took ms"
    check "$3" test "$took" -lt "$2"
    click_at $(hold_tick)
    wait_until 5 eval '[ "$(hold_box)" = "$before" ]' || echo "$1: \"Hold Notes\" not shown unchecked again"
}

# next_key_after_server NAME LABEL: the audio server is back; records from
# before the program's stream returns (a burst of what was played meanwhile
# would be in it), checks (as LABEL) that the stream returns, then that all
# is silent until the next key, which sounds at once, at middle C.
next_key_after_server() {
    local at heard f
    record_start "$ARTIFACTS/$1.raw"
    check "$2" wait_tonmira_stream
    sleep 1                                  # a second in which nothing may sound
    # Where the press lies in the recording: what the recorder has when the
    # key goes down (however late the recorder started).
    at=$(calc "$(stat -c %s "$RECORDING") / 2 / 48000")
    xdotool keydown i; sleep 0.8; xdotool keyup i
    record_stop
    heard=$(measure onset)
    f=$(measure pitch 0.15 0.4)
    echo "$1: the key pressed $at s into the recording, first sound at $heard s, $f Hz"
    check 'silence until the next key' num_at_least "$heard" "$(calc "$at - 0.02")"
    check 'then that key at once' num_between "$heard" 0 "$(calc "$at + 0.3")"
    check 'and it is middle C' num_between "$f" 256.4 266.9
}

# The "Hold Notes" box on the screen, as text (to tell checked from not).
hold_box() {
    xwd -id "$WID" -silent | /usr/bin/convert xwd:- -crop "$(hold_tick_area)" +repage -depth 8 txt:- | sha1sum
}

# The window's popup menus shown now (the program's windows other than its own).
menus_shown() { xdotool search --onlyvisible --pid "$TONMIRA_PID" 2>/dev/null | grep -vx "$WID" | wc -l; }

# box_text BOX: the text of message box BOX, as the box copies it with
# Ctrl+C (empty when none comes within five seconds).
box_text() {
    local text=
    xdotool windowfocus --sync "$1" 2>/dev/null
    xdotool key ctrl+c
    wait_until 5 eval 'text=$(timeout 5 xclip -o -selection clipboard 2>/dev/null); [ -n "$text" ]'
    echo "$text"
}

# Saves a picture of the whole screen as PNG (ImageMagick's own convert; a
# machine may have another program of that name earlier on its PATH).
screenshot() { xwd -root -silent | /usr/bin/convert xwd:- "$1"; }

# A browser that writes the addresses it is given to $OPENED; exported as
# BROWSER, which xdg-open uses on a desktop it does not know.
browser_stub() {
    OPENED="$TONMIRA_SESSION_DIR/opened.txt"
    local stub="$TONMIRA_SESSION_DIR/browser"
    printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s"\n' "$OPENED" >"$stub"
    chmod +x "$stub"
    export BROWSER="$stub"
}
wait_opened() { wait_until 10 test -s "$OPENED"; }
