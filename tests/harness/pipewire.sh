#!/usr/bin/env bash
# Runs the private PipeWire of a test session in the foreground: a session
# D-Bus (WirePlumber exits without one) unless the session has one, then
# PipeWire with a null sink driven by PipeWire's own timer and WirePlumber
# (pipewire_daemon.sh, which a test runs again after killing the daemon),
# all with their own runtime, state and configuration directories under the
# session's. PulseAudio clients are served by pipewire-pulse, which the
# session starts on its own so that a test can stop and restart it like a
# PulseAudio daemon. Stops what it started when it is stopped; killed, what
# it started dies with it.
set -u
. "$(dirname "$0")/wait.sh"
: "${TONMIRA_SESSION_DIR:?}" "${XDG_RUNTIME_DIR:?}"
export XDG_CONFIG_HOME="$TONMIRA_SESSION_DIR/config" XDG_STATE_HOME="$TONMIRA_SESSION_DIR/state"
export PIPEWIRE_RUNTIME_DIR="$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d" "$XDG_STATE_HOME"
cat >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/tonmira-null-sink.conf" <<'CONF'
context.objects = [
    { factory = adapter
      args = {
          factory.name     = support.null-audio-sink
          node.name        = tonmira_null
          node.description = "Tonmira null sink"
          media.class      = Audio/Sink
          audio.position   = [ FL FR ]
          audio.rate       = 48000
          monitor.channel-volumes = true
      }
    }
]
CONF
# No Bluetooth in a test session: the monitor's logind plugin needs
# /run/systemd/seats, and where that is missing (a machine without systemd,
# as the VM's) WirePlumber ends as soon as it starts, and no stream is linked.
mkdir -p "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d"
echo 'bluez_monitor.enabled = false' >"$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d/51-tonmira-no-bluetooth.lua"
log="$TONMIRA_SESSION_DIR/pipewire.log"
children=()
stop() { for pid in "${children[@]}"; do kill "$pid" 2>/dev/null; done; wait; exit 0; }
trap stop TERM INT EXIT

# A session bus of the caller's own, where it started one, serves as it is.
if [ ! -S "$XDG_RUNTIME_DIR/bus" ]; then
    setpriv --pdeathsig KILL dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" >>"$log" 2>&1 &
    children+=($!)
fi
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
wait_until 5 test -S "$XDG_RUNTIME_DIR/bus" || { echo "pipewire.sh: the session bus did not start" >&2; exit 1; }
setpriv --pdeathsig KILL "$(dirname "$0")/pipewire_daemon.sh" &
children+=($!)
wait
