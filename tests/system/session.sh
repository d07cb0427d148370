#!/usr/bin/env bash
# Starts a private X server (Xvfb) and a private PulseAudio daemon whose
# default sink is a null sink, runs the given command inside them, and stops
# both by their process ids afterwards, whatever the command did.
#   tests/system/session.sh [--no-audio] [--screen WxH] COMMAND [ARGS...]
set -u
audio=1
screen=1024x768
while true; do
    case "${1:-}" in
    --no-audio) audio=0; shift ;;
    --screen) screen=$2; shift 2 ;;
    *) break ;;
    esac
done

. "$(dirname "$0")/procs.sh"
work=$(mktemp -d /tmp/tonmira-session.XXXXXX)
pids=()
cleanup() {
    stop_pids "${pids[@]}"
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A free display number: the first with neither a lock file nor a socket.
display=
for n in $(seq 90 150); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "session: no free X display" >&2; exit 1; }
Xvfb ":$display" -screen 0 "${screen}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
[ -e "/tmp/.X11-unix/X$display" ] || { echo "session: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
export HOME="$work/home"
mkdir -p "$HOME"
export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
export TONMIRA_SESSION_DIR="$work"
if [ "$audio" = 1 ]; then
    "$(dirname "$0")/pulse.sh" &
    pids+=($!)
    export TONMIRA_PULSE_PID=$!
    wait_pulse || { echo "session: PulseAudio did not start" >&2; cat "$work/pulse.log" >&2; exit 1; }
    export TONMIRA_TEST_SINK=tonmira_null
else
    # No audio server anywhere: point clients at a socket that does not exist.
    export PULSE_SERVER="unix:$work/no-such-socket"
fi
"$@"
