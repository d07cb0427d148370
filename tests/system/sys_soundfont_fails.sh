#!/usr/bin/env bash
# The SoundFont passes the check (a RIFF "sfbk" file of the right size) but
# holds nothing that loads. The window opens with no box; the first key says
# so, with the file and the synthesizer's own reason; the keys after it show
# no box again. The program runs in a mount namespace of its own where the
# default SoundFont is that file.
. "$(dirname "$0")/../harness/lib.sh"
hollow=$ARTIFACTS/hollow.sf2
python3 -c '
import struct, sys
body = bytes(200)
open(sys.argv[1], "wb").write(b"RIFF" + struct.pack("<I", 4 + len(body)) + b"sfbk" + body)
' "$hollow"
default=/usr/share/sounds/sf2/default-GM.sf2
wrapper=$ARTIFACTS/tonmira-hollow-soundfont
cat >"$wrapper" <<EOS
#!/bin/sh
exec unshare --mount --propagation private sh -c 'mount --bind "\$0" "\$1" && shift && exec "\$@"' \
    "$hollow" "$default" "$TONMIRA_BIN" "\$@"
EOS
chmod +x "$wrapper"
start_tonmira soundfont-fails "$wrapper" || exit 1
sleep 1
check 'no box before a key' test -z "$(visible_now '^Error$')"

xdotool key i
box=$(wait_visible '^Error$')
check 'the first key opens an error box' test -n "$box"
screenshot "$ARTIFACTS/soundfont-fails-box.png"
text=$(box_text "$box")
echo "box text: $text"
check 'it names the file and says it could not be loaded' grep -qF "SoundFont: $default could not be loaded: " <<<"$text"
check 'with the synthesizer'"'"'s reason' grep -q 'Failed to load SoundFont' <<<"$text"
xdotool key Return
check 'Return closes the box' wait_until 5 eval '[ -z "$(visible_now "^Error\$")" ]'
xdotool windowfocus --sync "$WID" 2>/dev/null
xdotool key --delay 100 w e r
sleep 1
check 'the keys after it show no box' test -z "$(visible_now '^Error$')"
check 'the program still runs' kill -0 "$TONMIRA_PID"
finish
