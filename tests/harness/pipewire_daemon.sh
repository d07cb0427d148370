#!/usr/bin/env bash
# The PipeWire daemon of a test session and its WirePlumber, in the
# foreground; the daemon's process id goes to $TONMIRA_SESSION_DIR/pipewire.pid
# (the server the program plays to natively). Stops what it started when it
# is stopped; killed, what it started dies with it. Run by pipewire.sh, and again by a test that killed the daemon
# (WirePlumber ends with it).
set -u
. "$(dirname "$0")/wait.sh"
: "${TONMIRA_SESSION_DIR:?}" "${XDG_RUNTIME_DIR:?}"
export XDG_CONFIG_HOME="$TONMIRA_SESSION_DIR/config" XDG_STATE_HOME="$TONMIRA_SESSION_DIR/state"
export PIPEWIRE_RUNTIME_DIR="$XDG_RUNTIME_DIR"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
log="$TONMIRA_SESSION_DIR/pipewire.log"
children=()
stop() { for pid in "${children[@]}"; do kill "$pid" 2>/dev/null; done; wait; exit 0; }
trap stop TERM INT EXIT
rm -f "$XDG_RUNTIME_DIR/pipewire-0" "$XDG_RUNTIME_DIR/pipewire-0.lock" "$XDG_RUNTIME_DIR/pipewire-0-manager" \
    "$XDG_RUNTIME_DIR/pipewire-0-manager.lock"
setpriv --pdeathsig KILL pipewire >>"$log" 2>&1 &
children+=($!)
echo $! >"$TONMIRA_SESSION_DIR/pipewire.pid"
wait_until 5 test -S "$XDG_RUNTIME_DIR/pipewire-0" || { echo "pipewire_daemon.sh: PipeWire did not start" >&2; exit 1; }
setpriv --pdeathsig KILL wireplumber >>"$log" 2>&1 &
children+=($!)
wait
