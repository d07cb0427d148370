#!/usr/bin/env bash
# What the test helpers give the program to play: start_tonmira gives the
# built-in synthesizer unless the test chooses (so that a test run on a
# musician's machine never plays that machine's first MIDI port); a session
# without an audio server leaves the machine's sound card and JACK server
# out of reach too.
. "$(dirname "$0")/../harness/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
stub=$ARTIFACTS/tonmira-arguments
cat >"$stub" <<EOS
#!/bin/sh
: >"\$0.said"
for a; do printf '%s\n' "\$a" >>"\$0.said"; done
exec "$TONMIRA_BIN" "\$@"
EOS
chmod +x "$stub"
said() { tr '\n' '|' <"$stub.said"; }

# name; the output the test asks for (- nothing, "" none); what the program is given
cases=(
    "default;-;--output|Built-in synthesizer|"
    "chosen;--output=built-in;--output=built-in|"
    "left-to-it;;"
)
for row in "${cases[@]}"; do
    IFS=';' read -r name asked given <<<"$row"
    rm -f "$stub.said"
    case "$asked" in
    -) start_tonmira "$name" "$stub" ;;
    --*) start_tonmira "$name" "$stub" "$asked" ;;
    *) TONMIRA_TEST_OUTPUT=$asked start_tonmira "$name" "$stub" ;;
    esac
    check "$name: the window opens" test $? = 0
    check "$name: the program is given \"$given\"" test "$(said)" = "$given"
    stop_started
done

out=$("$here/../harness/session.sh" --no-audio bash -c \
    'aplay -q -D default -d 1 /dev/zero 2>&1; echo "status $?"; echo "jack: ${JACK_DEFAULT_SERVER:-}"' 2>&1)
echo "$out"
check 'a session without audio: ALSA'"'"'s default device opens no card of the machine' \
    eval 'grep -q tonmira_no_card <<<"$out" && ! grep -qx "status 0" <<<"$out"'
check 'nor does it reach a JACK server of the machine' grep -qx 'jack: tonmira-no-server' <<<"$out"
finish
