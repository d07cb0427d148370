#!/usr/bin/env bash
# Runs the private PulseAudio daemon of a test session in the foreground:
# its own runtime directory, never exiting when idle, a null sink as the
# default sink (norewinds: 50 ms blocks instead of 2 s, so that a stream with
# a small buffer is heard whole at the monitor), and the native protocol only.
set -u
: "${TONMIRA_SESSION_DIR:?}"
cat >"$TONMIRA_SESSION_DIR/pulse.pa" <<PA
load-module module-null-sink sink_name=tonmira_null norewinds=1 sink_properties=device.description=TonmiraNull
set-default-sink tonmira_null
load-module module-native-protocol-unix
PA
exec pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --system=false -F "$TONMIRA_SESSION_DIR/pulse.pa" --log-target=file:"$TONMIRA_SESSION_DIR/pulse.log"
