#!/usr/bin/env bash
# Inside a test session: the installed program's window appears and middle C
# (the key I) sounds at its pitch through the built-in synthesizer.
. "$(dirname "$0")/../harness/lib.sh"
start_tonmira installed || exit 1
record_start "$ARTIFACTS/installed.raw"
xdotool keydown i; sleep 1; xdotool keyup i; sleep 0.5
record_stop
f=$(measure pitch 0.15 0.5)
echo "installed program: middle C at $f Hz (want 261.6)"
check 'the key sounds at its pitch' num_between "$f" 256.4 266.9
finish
