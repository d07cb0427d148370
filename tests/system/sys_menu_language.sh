#!/usr/bin/env bash
# The menu, the settings it keeps, the labels on the keys and the program in
# other languages, on a real X server with no audio server (so that every
# start shows a box first: the built-in synthesizer has no output):
# - a German and a Japanese session (LANGUAGE and LANG): --help, the box's
#   title and the window's captions in that language;
# - the menu by a right click outside the keys and by the Menu key, worked
#   by the keyboard alone; its choice in the settings file, read back at the
#   next start, and a command-line option winning over it without
#   overwriting it;
# - the computer keys' labels in the layout's own letters: under a French
#   layout the key a US layout labels Q shows A, and the one labelled W
#   shows Z, drawn as the US layout's Z is.
. "$(dirname "$0")/../harness/lib.sh"
conf="$HOME/.config/tonmira/tonmira.conf"

# start_past_box NAME TITLE [ENV...]: starts the program (in the environment
# ENV...), checks that its box comes titled TITLE, answers it and waits for
# the window; sets TONMIRA_PID, BOX_TEXT and WID.
start_past_box() {
    local name=$1 title=$2 box
    shift 2
    env "$@" "$TONMIRA_BIN" >"$ARTIFACTS/tonmira-$name.log" 2>&1 &
    TONMIRA_PID=$!
    started+=("$TONMIRA_PID")
    box=$(wait_visible "^$title\$")
    check "$name: the box is titled \"$title\"" test -n "$box"
    [ -n "$box" ] || return 1
    BOX_TEXT=$(box_text "$box")
    echo "$name: the box copies: $BOX_TEXT"
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key Return
    WID=$(wait_visible '^Velquor Tonmira$')
    [ -n "$WID" ] || { echo "$name: the window did not appear"; return 1; }
    xdotool windowfocus --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID"
    wait_until 3 eval '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$WID" ]'
}
end_program() { stop_pids "$TONMIRA_PID"; wait "$TONMIRA_PID" 2>/dev/null; }
# crop NAME GEOMETRY: the window's pixels in GEOMETRY (WxH+X+Y) as text.
crop() { xwd -id "$WID" -silent | /usr/bin/convert xwd:- -crop "$2" +repage -depth 8 txt:- | tail -n +2 >"$ARTIFACTS/$1.txt"; sha1sum <"$ARTIFACTS/$1.txt" | cut -d' ' -f1; }
# The lower end of key panel N, where its label is drawn.
label_area() {
    read -r x _ <<<"$(key_centre "$1")"
    echo "19x12+$((x - 9))+$((KEYS_TOP + WHITE_HEIGHT - 15))"
}

# --- Languages ---------------------------------------------------------------
hold_en=
for session in "en C.UTF-8 - Error Usage: found.no.audio.output" "de de_DE.UTF-8 de Fehler Aufruf: keine.Audioausgabe.gefunden" \
               "ja ja_JP.UTF-8 ja エラー 使い方: 音声出力が見つかりません"; do
    read -r name lang language title usage said <<<"$session"
    [ "$language" = - ] && language=
    help=$(env LANGUAGE="$language" LANG="$lang" "$TONMIRA_BIN" --help | head -n 1)
    check "$name: --help begins \"$usage\"" test "${help%% *}" = "$usage"
    start_past_box "$name" "$title" LANGUAGE="$language" LANG="$lang" || continue
    check "$name: the box says it in that language" grep -q "$said" <<<"$BOX_TEXT"
    screenshot "$ARTIFACTS/language-$name.png"
    hold=$(crop "hold-$name" "$((HOLD[2] - 18))x${HOLD[3]}+$((HOLD[0] + 18))+${HOLD[1]}")
    stop=$(crop "stop-$name" "$((STOP_ALL[2] - 4))x$((STOP_ALL[3] - 4))+$((STOP_ALL[0] + 2))+$((STOP_ALL[1] + 2))")
    if [ "$name" = en ]; then
        hold_en=$hold stop_en=$stop
    else
        check "$name: Hold's caption is not the English one" test "$hold" != "$hold_en"
        check "$name: Stop All's caption is not the English one" test "$stop" != "$stop_en"
        # The menu opens in that language too.
        xdotool key Menu
        check "$name: the Menu key opens the menu" wait_until 5 eval '[ "$(menus_shown)" -ge 1 ]'
        screenshot "$ARTIFACTS/language-$name-menu.png"
        xdotool key Escape
    fi
    end_program
done

# --- The menu and the settings ------------------------------------------------
rm -f "$conf"
start_past_box menu Error || exit 1
keys_before=$(crop keys-before "$(label_area 1)")
xdotool mousemove --window "$WID" 300 6 click 3
check 'a right click on the strip opens the menu' wait_until 5 eval '[ "$(menus_shown)" -ge 1 ]'
xdotool key Escape
check 'Escape closes it' wait_until 5 eval '[ "$(menus_shown)" -eq 0 ]'
read -r x y <<<"$(key_centre 13)"
xdotool mousemove --window "$WID" "$x" "$y" click 3
sleep 0.5                                  # a menu would be up by now, as above
check 'a right click on a key opens no menu' test "$(menus_shown)" -eq 0
# By the keyboard alone: the Menu key, C for the channel, down twice: 3.
xdotool key Menu
wait_until 5 eval '[ "$(menus_shown)" -ge 1 ]'
xdotool key c Down Down Return
check 'the channel chosen is kept in the settings file' wait_until 5 grep -qx 'channel=3' "$conf"
# Shift+F10, L for the labels, down twice: every note's name.
xdotool key shift+F10
wait_until 5 eval '[ "$(menus_shown)" -ge 1 ]'
xdotool key l Down Down Return
check 'the labels chosen are kept' wait_until 5 grep -qx 'labels=all' "$conf"
check 'and shown on the keys' test "$(crop keys-after "$(label_area 1)")" != "$keys_before"
end_program
cp "$conf" "$ARTIFACTS/tonmira.conf"

start_past_box again Error || exit 1
check 'the next start reads the labels back' test "$(crop keys-again "$(label_area 1)")" != "$keys_before"
end_program
env "$TONMIRA_BIN" --channel 5 >"$ARTIFACTS/tonmira-channel5.log" 2>&1 &
TONMIRA_PID=$! started+=("$TONMIRA_PID")
wait_visible '^Error$' >/dev/null
end_program
check 'a --channel given for one run leaves the kept channel as it was' grep -qx 'channel=3' "$conf"

# A corrupt file: one line, the defaults (no labels), the file as it was.
printf '[tonmira\nlabels=all\n\x01\x02' >"$conf"
cp "$conf" "$ARTIFACTS/corrupt.conf"
start_past_box corrupt Error || exit 1
check 'a corrupt file: the defaults (no labels)' test "$(crop keys-corrupt "$(label_area 1)")" = "$keys_before"
xdotool key Menu
wait_until 5 eval '[ "$(menus_shown)" -ge 1 ]'
xdotool key c Down Return
wait_until 5 eval '[ "$(menus_shown)" -eq 0 ]' || echo "corrupt: the menu did not close"   # the channel chosen
end_program
check 'a corrupt file: one line on stderr saying so' test "$(grep -c 'settings file' "$ARTIFACTS/tonmira-corrupt.log")" = 1
check 'a corrupt file is left as it was' cmp -s "$conf" "$ARTIFACTS/corrupt.conf"

# --- The computer keys' letters in the layout's own ------------------------------
printf '[tonmira]\nlabels=keys\n' >"$conf"
setxkbmap us
start_past_box us Error || exit 1
us_p1=$(crop us-p1 "$(label_area 1)")
us_p12=$(crop us-p12 "$(label_area 12)")
end_program
setxkbmap fr
start_past_box fr Error || exit 1
screenshot "$ARTIFACTS/labels-fr.png"
fr_p1=$(crop fr-p1 "$(label_area 1)")
fr_p3=$(crop fr-p3 "$(label_area 3)")
end_program
setxkbmap us
check 'French layout: the key that is Q on a US keyboard is labelled otherwise' test "$fr_p1" != "$us_p1"
check 'French layout: the key that is W on a US keyboard shows Z, as a US Z key does' test "$fr_p3" = "$us_p12"
finish
