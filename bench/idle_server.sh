#!/usr/bin/env bash
# The audio server's own CPU while Tonmira's window sits idle, against the
# server with no client: 10 s each, the program measured once its output
# has had time to rest (35 s after the start). Run inside a test session;
# prints one table row.
#   bench/idle_server.sh TONMIRA SERVER_NAME
set -u
. "$(dirname "$0")/../tests/harness/procs.sh"
tonmira=$1 name=$2
# This session's servers only (other sessions may run theirs on the
# machine): those with its runtime folder.
pids=$(for p in $(pgrep -x pulseaudio; pgrep -x pipewire; pgrep -x pipewire-pulse); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:?}" && echo "$p"
done)
ticks() { local t=0 p; for p in $pids; do t=$((t + $(awk '{print $14 + $15}' "/proc/$p/stat"))); done; echo "$t"; }
hz=$(getconf CLK_TCK)
pct() { awk -v t="$1" -v hz="$hz" 'BEGIN {printf "%.2f %%", 100 * t / hz / 10}'; }
sleep 2
a=$(ticks); sleep 10; alone=$(( $(ticks) - a ))
"$tonmira" >/dev/null 2>&1 &
prog=$!
wait_visible '^Velquor Tonmira$' >/dev/null
sleep 35
a=$(ticks); sleep 10; idle=$(( $(ticks) - a ))
kill "$prog"; wait "$prog" 2>/dev/null
echo "| $name | $(pct "$alone") | $(pct "$idle") |"
