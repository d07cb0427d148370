#!/usr/bin/env bash
# Runs every benchmark and prints the tables (Markdown). Expects the build in
# $1 (default build-bench); the X server and the audio server come from
# tests/harness/session.sh, which scripts/bench.sh wraps around this.
set -u
. "$(dirname "$0")/../tests/harness/procs.sh"
build=${1:-build-bench}
tonmira="$build/tonmira"
blank="$build/bench/blankwindow"

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hwm_mb() { awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

echo "## Machine"
echo
echo "$(nproc) cores, $(awk '/model name/ {sub(/.*: /, ""); print; exit}' /proc/cpuinfo), $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo); Xvfb, PulseAudio $(pulseaudio --version | awk '{print $2}') with a null sink."
echo
echo "## Input to MIDI out (recording device, offscreen)"
echo
"$build/bench/bench_input" 2>/dev/null
echo
echo "## Built-in synthesizer (real PulseAudio server)"
echo
"$build/bench/bench_synth"
echo
echo "Holding an arrow key in the instrument list while notes sound:"
echo
"$build/bench/bench_synth" --instrument-sweep
echo
echo "## Built-in synthesizer (real PipeWire server, through pipewire-pulse)"
echo
echo "pipewire-pulse's reported recording latency swings from 0 to 8 ms between runs, so here each onset is the time of the read that brought it, less the samples after it in that read, and no server latency is subtracted: these figures are upper bounds. The last column is the time to the device as PipeWire's graph clock tells the synth."
echo
"$(dirname "$0")/../tests/harness/session.sh" --pipewire "$build/bench/bench_synth" --no-server-latency | grep -v '^session:'
echo
echo "## Built-in synthesizer's memory while its PipeWire daemon is killed and started again"
echo
TONMIRA_BIN="$tonmira" SOUNDCHECK="$build/tests/soundcheck" ARTIFACTS="$build/bench-artifacts" \
    "$(dirname "$0")/../tests/harness/session.sh" --pipewire "$(dirname "$0")/reconnect_memory.sh" 2>/dev/null | grep -v '^session:'
echo
echo "## Start-up (real X server)"
echo
echo "| start to window mapped and painted | runs | median | spread |"
echo "|---|---|---|---|"
"$build/bench/bench_startup" "$tonmira" 10 Tonmira "$blank" "bare Qt window (baseline)"
echo
echo "The same on PipeWire (WirePlumber, pipewire-pulse):"
echo
echo "| start to window mapped and painted | runs | median | spread |"
echo "|---|---|---|---|"
"$(dirname "$0")/../tests/harness/session.sh" --pipewire \
    "$build/bench/bench_startup" "$tonmira" 10 Tonmira "$blank" "bare Qt window (baseline)" | grep -v '^session:'
echo
echo "## Memory and idle cost (median of 3 runs)"
echo
# This session's server (the newest on the machine may be another's), and
# the figures in a folder of this run's own.
pa=${TONMIRA_PULSE_PID:?run inside tests/harness/session.sh (scripts/bench.sh does)}
figures=$(mktemp -d "${TMPDIR:-/tmp}/tonmira-bench.XXXXXX") || exit 1
trap 'rm -rf "${figures:?}"' EXIT
declare -A start_mb notes_mb idle_pct pa_pct
for prog in tonmira blank; do
    for run in 1 2 3; do
        if [ "$prog" = tonmira ]; then "$tonmira" >/dev/null 2>&1 & else "$blank" >/dev/null 2>&1 & fi
        pid=$!
        w=$(wait_visible "$([ "$prog" = tonmira ] && echo '^Velquor Tonmira$' || echo '^Blank$')")
        sleep 2
        echo "$(hwm_mb "$pid")" >>"$figures/$prog-start"
        a=$(ticks "$pid"); b=$(ticks "$pa"); sleep 10; c=$(ticks "$pid"); d=$(ticks "$pa")
        echo "$(( c - a ))" >>"$figures/$prog-idle"
        echo "$(( d - b ))" >>"$figures/$prog-pa"
        if [ "$prog" = tonmira ]; then
            xdotool windowfocus --sync "$w" 2>/dev/null
            # 1000 notes: each key of the table, pressed and released in turn.
            keys=$(for _ in $(seq 40); do printf 'qwertyuizxdcfvbhnjmk,.;/'"'"; done | head -c 1000)
            xdotool type --delay 3 "$keys"
            sleep 1
            echo "$(hwm_mb "$pid")" >>"$figures/$prog-notes"
        fi
        kill "$pid"; wait "$pid" 2>/dev/null
    done
done
hz=$(getconf CLK_TCK)
pct() { awk -v t="$1" -v hz="$hz" 'BEGIN {printf "%.2f %%", 100 * t / hz / 10}'; }
echo "| figure | Tonmira | bare Qt window (baseline) | ratio |"
echo "|---|---|---|---|"
ts=$(median <"$figures"/tonmira-start); bs=$(median <"$figures"/blank-start)
echo "| peak resident memory after start | $ts MB | $bs MB | $(awk -v a="$ts" -v b="$bs" 'BEGIN{printf "%.2f", a/b}') |"
echo "| peak resident memory after 1,000 notes | $(median <"$figures"/tonmira-notes) MB | – | – |"
ti=$(median <"$figures"/tonmira-idle); bi=$(median <"$figures"/blank-idle)
echo "| CPU over 10 s idle, of one core | $(pct "$ti") | $(pct "$bi") | – |"
echo "| PulseAudio's CPU meanwhile (the stream still playing silence) | $(pct "$(median <"$figures"/tonmira-pa)") | $(pct "$(median <"$figures"/blank-pa)") | – |"
echo
echo "## The audio server's CPU while the window sits idle"
echo
echo "Over 10 s, of one core: the server with no client, and with Tonmira's window open and silent, 35 s after its start (its stream rests after 10 s without sound). PipeWire: pipewire and pipewire-pulse together."
echo
echo "| audio server | server alone | with Tonmira idle |"
echo "|---|---|---|"
"$(dirname "$0")/idle_server.sh" "$tonmira" "PulseAudio $(pulseaudio --version | awk '{print $2}')"
"$(dirname "$0")/../tests/harness/session.sh" --pipewire "$(dirname "$0")/idle_server.sh" "$tonmira" "PipeWire 0.3.65" | grep -v '^session:'
