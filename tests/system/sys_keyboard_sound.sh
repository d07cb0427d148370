#!/usr/bin/env bash
# Playing from the computer keyboard through X's real auto-repeat, and the
# space bar holding notes, heard at the audio server.
. "$(dirname "$0")/../harness/lib.sh"
xset r on
start_tonmira keyboard || exit 1

record_start "$ARTIFACTS/held-i.raw"
xdotool keydown i; sleep 3; xdotool keyup i; sleep 1
record_stop
attacks=$(measure attacks)
held_i=$(measure level 2.5 0.2)
echo "holding i for 3 s: $attacks attack(s), level after 2.5 s $held_i dBFS"
check 'a held key sounds once, not once per repeat' test "$attacks" = 1
check 'and sounds on while held' num_at_least "$held_i" -60

record_start "$ARTIFACTS/space-hold.raw"
xdotool keydown space; sleep 0.2
xdotool keydown i; sleep 0.5; xdotool keyup i   # i released at about 0.5 s
sleep 1.5
xdotool keyup space                              # space released at about 2.0 s
sleep 1.5
record_stop
before=$(measure level 0.35 0.1)
held=$(measure level 1.0 0.1)
stillheld=$(measure level 1.8 0.1)
after=$(measure level 3.0 0.1)
echo "space bar: before i's release $before dBFS, 0.5 s after it $held, 1.3 s after it $stillheld, 1 s after the space bar's release $after"
# Released without the hold, a note is gone (digital silence) within a
# second; held, it decays as a piano string does and is still heard.
check "the note sounds on after its key's release" num_at_least "$stillheld" -60
check "the space bar's release silences it" num_at_least "$(awk -v a="$stillheld" -v b="$after" 'BEGIN{print a-b}')" 20
finish
