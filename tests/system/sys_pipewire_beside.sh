#!/usr/bin/env bash
# PulseAudio is the sound server and a PipeWire daemon runs beside it (for
# screen capture, as on many desktops; or its session manager has died): a
# PipeWire with no sink, and one with a sink but nothing to link a stream to
# it. Either takes the program's stream and plays it nowhere; the built-in
# synthesizer must be heard at PulseAudio's sink all the same, and leave
# nothing behind in PipeWire's graph: heard as loud as with PulseAudio alone.
. "$(dirname "$0")/../harness/lib.sh"

# The program's nodes in PipeWire's graph.
pipewire_nodes() {
    pw-dump 2>/dev/null | python3 -c '
import json, sys
print(sum(1 for o in json.load(sys.stdin) if o.get("type") == "PipeWire:Interface:Node"
          and o.get("info", {}).get("props", {}).get("node.name") == "tonmira"))'
}
sink_node_there() { pw-cli ls Node 2>/dev/null | grep -q 'node.name = "tonmira_beside"'; }

# name; PipeWire: none, or a daemon with a sink of its own or none (never a
# session manager)
alone=
while IFS=';' read -r name sink; do
    config="$TONMIRA_SESSION_DIR/$name-config"
    mkdir -p "$config/pipewire/pipewire.conf.d"
    if [ "$sink" = yes ]; then
        # PipeWire's own null sink, as pipewire.sh makes it.
        cat >"$config/pipewire/pipewire.conf.d/sink.conf" <<'CONF'
context.objects = [
    { factory = adapter
      args = {
          factory.name     = support.null-audio-sink
          node.name        = tonmira_beside
          media.class      = Audio/Sink
          audio.position   = [ FL FR ]
          audio.rate       = 48000
      }
    }
]
CONF
    fi
    if [ "$sink" != none ]; then
        rm -f "$XDG_RUNTIME_DIR"/pipewire-0*
        XDG_CONFIG_HOME=$config PIPEWIRE_RUNTIME_DIR=$XDG_RUNTIME_DIR setpriv --pdeathsig KILL pipewire \
            >"$ARTIFACTS/pipewire-$name.log" 2>&1 &
        started+=($!)
        wait_until 5 test -S "$XDG_RUNTIME_DIR/pipewire-0" || { echo "$name: PipeWire did not start"; exit 1; }
    fi
    if [ "$sink" = yes ]; then
        wait_until 5 sink_node_there || { echo "$name: PipeWire's sink did not appear"; exit 1; }
    fi

    start_tonmira "$name" || exit 1
    check "$name: the program plays to PulseAudio" wait_tonmira_stream
    record_start "$ARTIFACTS/$name.raw"
    xdotool keydown i; sleep 0.8; xdotool keyup i
    record_stop
    level=$(measure level 0.1 0.3)
    f=$(measure pitch 0.15 0.4)
    check "$name: it is middle C" num_between "$f" 256.4 266.9
    if [ "$sink" = none ]; then
        echo "$name: heard at PulseAudio's monitor at $level dBFS, $f Hz"
        check "$name: a key is heard at PulseAudio's sink" num_at_least "$level" -40
        alone=$level
    else
        nodes=$(pipewire_nodes)
        echo "$name: heard at PulseAudio's monitor at $level dBFS (alone: $alone), $f Hz; the program's nodes in PipeWire's graph: $nodes"
        check "$name: a key is heard at PulseAudio's sink as loud as without PipeWire" \
            num_at_least "$level" "$(calc "$alone - 3")"
        check "$name: nothing of the program's is left in PipeWire's graph" test "$nodes" = 0
    fi
    stop_started
done <<'TABLE'
alone;none
no-sink;no
no-session-manager;yes
TABLE
finish
