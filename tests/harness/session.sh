#!/usr/bin/env bash
# Starts a private X server (Xvfb) and a private audio server whose default
# sink is a null sink (PulseAudio, or with --pipewire PipeWire with
# WirePlumber and pipewire-pulse), runs the given command inside them, and
# stops them by their process ids afterwards, whatever the command did.
#   tests/harness/session.sh [--no-audio|--pipewire] [--screen WxH] COMMAND [ARGS...]
# With --no-audio there is no audio server, and the machine's sound card and
# JACK server are out of reach too (ALSA's default device is no card).
# Exports TONMIRA_AUDIO (pulse, pipewire or none), TONMIRA_PULSE_PID (the
# server PulseAudio clients talk to) and TONMIRA_PULSE_SERVER (the command
# that starts that server again); lib.sh knows which server the program
# plays to.
set -u
audio=1
screen=1024x768
while true; do
    case "${1:-}" in
    --no-audio) audio=0; shift ;;
    --pipewire) audio=pipewire; shift ;;
    --screen) screen=$2; shift 2 ;;
    *) break ;;
    esac
done

. "$(dirname "$0")/procs.sh"
work=$(mktemp -d /tmp/tonmira-session.XXXXXX) && [ -n "$work" ] ||
    { echo "session: no folder for the session in /tmp (full or read-only?)" >&2; exit 1; }
# The servers die with this shell, however it ends (setpriv --pdeathsig):
# killed, it stops nothing itself.
with_session=(setpriv --pdeathsig KILL)
pids=()
command_pid=
cleanup() {
    [ -n "$command_pid" ] && stop_pids "$command_pid"
    stop_pids "${pids[@]}"
    rm -rf "${work:?}"
}
trap cleanup EXIT
# A polite end (ctest's, Ctrl+C) ends the command at once, then the servers.
trap 'exit 143' TERM
trap 'exit 130' INT

. "$(dirname "$0")/xdisplay.sh"
start_xvfb "$work/xvfb.log" -screen 0 "${screen}x24" || { echo "session: no X server" >&2; exit 1; }
pids+=("$XVFB_PID")
export DISPLAY=$XVFB_DISPLAY

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
# The session's bus, where one is started there (PipeWire's sessions start
# one). Where none is, a client is told at once that there is none: with no
# address at all, libdbus forks to autolaunch a bus, and under
# AddressSanitizer that child can hang on a lock another thread held at the
# fork, leaving the program waiting for its answer (seen 1 in 40 starts).
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
export HOME="$work/home"
mkdir -p "$HOME"
export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
# Made before any server starts: a client that polls for the server creates
# it too, and pipewire-pulse gives up when it loses that race.
mkdir -p -m 700 "$PULSE_RUNTIME_PATH"
export TONMIRA_SESSION_DIR="$work"
if [ "$audio" = 1 ]; then
    export TONMIRA_AUDIO=pulse
    export TONMIRA_PULSE_SERVER="$(cd "$(dirname "$0")" && pwd)/pulse.sh"
    "${with_session[@]}" "$TONMIRA_PULSE_SERVER" &
    pids+=($!)
    export TONMIRA_PULSE_PID=$!
    wait_pulse || { echo "session: PulseAudio did not start" >&2; cat "$work/pulse.log" >&2; exit 1; }
    export TONMIRA_TEST_SINK=tonmira_null
elif [ "$audio" = pipewire ]; then
    export TONMIRA_AUDIO=pipewire
    "${with_session[@]}" "$(dirname "$0")/pipewire.sh" &
    pids+=($!)
    wait_until 10 test -S "$XDG_RUNTIME_DIR/pipewire-0" || { echo "session: PipeWire did not start" >&2; cat "$work/pipewire.log" >&2; exit 1; }
    export TONMIRA_PULSE_SERVER=pipewire-pulse
    XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" "${with_session[@]}" pipewire-pulse \
        >"$work/pipewire-pulse.log" 2>&1 &
    pids+=($!)
    export TONMIRA_PULSE_PID=$!
    wait_pulse || { echo "session: pipewire-pulse did not start" >&2; cat "$work/pipewire.log" "$work/pipewire-pulse.log" >&2; exit 1; }
    # The sink appears once WirePlumber has set the graph up.
    wait_until 10 eval 'pactl list short sinks 2>/dev/null | grep -q tonmira_null' ||
        { echo "session: WirePlumber did not set up the null sink" >&2; cat "$work/pipewire.log" >&2; exit 1; }
    pactl set-default-sink tonmira_null 2>/dev/null
    server=$(pactl info 2>/dev/null | sed -n 's/^Server Name: //p')
    case "$server" in
    *PipeWire*) echo "session: audio server \"$server\"" ;;
    *) echo "session: the audio server is \"$server\", not PipeWire" >&2; exit 1 ;;
    esac
    export TONMIRA_TEST_SINK=tonmira_null
else
    export TONMIRA_AUDIO=none
    # No audio server anywhere: point clients at a socket that does not exist.
    export PULSE_SERVER="unix:$work/no-such-socket"
    # Nor the machine's sound card or JACK server: ALSA's default device is a
    # card no machine has (opened, it fails as where there is no card), and
    # JACK's server one that never runs.
    printf '%s\n' 'pcm.!default { type hw card "tonmira_no_card" }' \
        'ctl.!default { type hw card "tonmira_no_card" }' >"$HOME/.asoundrc"
    export JACK_DEFAULT_SERVER=tonmira-no-server
fi
# In the background, so that a signal to this shell is taken at once; its
# standard input is still the caller's. Ended (its own EXIT trap runs)
# should this shell be killed.
setpriv --pdeathsig TERM "$@" <&0 &
command_pid=$!
wait "$command_pid"
status=$?
command_pid=
exit "$status"
