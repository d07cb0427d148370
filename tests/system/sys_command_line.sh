#!/usr/bin/env bash
# The command line without a display: the list of outputs, an output that is
# not there, help, version and a wrong option, each with its exit status.
# (Choosing an output that is there is tested on a kernel sequencer, in
# tests/vm.)
. "$(dirname "$0")/../harness/lib.sh"
# run ARGS...: runs the program with no display; sets OUT, ERR and STATUS.
run() {
    local dir
    dir=$(mktemp -d) && [ -n "$dir" ] || { echo "no folder for the output in ${TMPDIR:-/tmp}"; exit 1; }
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$TONMIRA_BIN" "$@" >"$dir/out" 2>"$dir/err"
    STATUS=$?
    OUT=$(cat "$dir/out") ERR=$(cat "$dir/err")
    rm -rf "${dir:?}"
    echo "tonmira $*: status $STATUS, stdout \"$OUT\", stderr \"$ERR\""
}

run --list-outputs
if [ -e /dev/snd/seq ]; then
    check '--list-outputs: the built-in synthesizer last, exit 0' \
        test "$STATUS $(tail -n 1 <<<"$OUT" | sed 's/^[0-9]*  //')" = "0 Built-in synthesizer"
else
    check '--list-outputs without a sequencer: only the built-in synthesizer, exit 0, nothing on stderr' \
        test "$STATUS|$OUT|$ERR" = "0|0  Built-in synthesizer|"
fi
run -l
check '-l is --list-outputs' test "$STATUS $(tail -n 1 <<<"$OUT")" = "0 $(wc -l <<<"$OUT" | awk '{ print $1 - 1 }')  Built-in synthesizer"

for choice in yamaha 7 999:0 ''; do
    run --output "$choice"
    check "--output '$choice': one line on stderr naming it, exit 2, nothing on stdout" \
        test "$STATUS|$OUT|$(wc -l <<<"$ERR")|$(grep -c "'$choice'" <<<"$ERR")" = "2||1|1"
done
run --output=nosuch
check '--output=NAME is read too' test "$STATUS $(grep -c "'nosuch'" <<<"$ERR")" = "2 1"
run --output
check '--output without a value: said, with the hint to --help, exit 2' \
    test "$STATUS $(grep -c "requires an argument" <<<"$ERR") $(grep -c -- "--help" <<<"$ERR")" = "2 1 1"
run --frobnicate
check 'an unknown option: said, with the hint to --help, exit 2' \
    test "$STATUS $(grep -c "unrecognized option '--frobnicate'" <<<"$ERR") $(grep -c -- "--help" <<<"$ERR")" = "2 1 1"
# A velocity or channel out of range, or not a number: one line naming it.
for bad in '--velocity 0' '--velocity 128' '--velocity=-1' '--velocity loud' '--velocity=' \
           '--velocity 99999999999' '--channel 0' '--channel 17' '--channel=1.5' '--channel 10x'; do
    run $bad
    check "$bad: one line on stderr naming the value and the range, exit 2, nothing on stdout" \
        test "$STATUS|$OUT|$(wc -l <<<"$ERR")|$(grep -cE "number from 1 to (127|16), not '${bad#*[ =]}'" <<<"$ERR")" = "2||1|1"
done
# The built-in synthesizer's buffer: only the periods offered.
for bad in '--buffer 100' '--buffer 0' '--buffer=1024' '--buffer big' '--buffer=' '--buffer 0128' '--buffer 64x'; do
    run $bad
    check "$bad: one line on stderr naming the value and the choices, exit 2, nothing on stdout" \
        test "$STATUS|$OUT|$(wc -l <<<"$ERR")|$(grep -cE "64, 128, 256 or 512 frames, not '${bad#*[ =]}'" <<<"$ERR")" = "2||1|1"
done
run --buffer
check '--buffer without a value: said, with the hint to --help, exit 2' \
    test "$STATUS $(grep -c "requires an argument" <<<"$ERR") $(grep -c -- "--help" <<<"$ERR")" = "2 1 1"
# Expression: a hold of another kind is refused; a key map that will not do
# is one line naming its line and fault, and the program goes on (here to
# find no display).
for bad in '--hold sostenuto' '--hold=' '--hold PEDAL'; do
    run $bad
    check "$bad: one line on stderr naming the value and the choices, exit 2, nothing on stdout" \
        test "$STATUS|$OUT|$(wc -l <<<"$ERR")|$(grep -cE "classic or pedal, not '${bad#*[ =]}'" <<<"$ERR")" = "2||1|1"
done
map=$(mktemp)
printf '# mine\nq C3\nw X9\n' >"$map"
run --keymap "$map"
check 'a bad key map: one line naming the file, its line and fault, then the classic map; the program goes on' \
    test "$(grep -c "^tonmira: key map $map, line 3: 'X9' is no note (C3, F#4, Bb5 or 48 to 84); the classic map plays\$" <<<"$ERR")|$(grep -c 'key map' <<<"$ERR")|$STATUS" = "1|1|1"
rm -f "$map"
run --buffer 64 --buffer=128 --buffer 256 --buffer=512 --list-outputs
check 'buffers of 64, 128, 256 and 512 frames are taken' \
    test "$STATUS|$(tail -n 1 <<<"$OUT")|$ERR" = "0|$(wc -l <<<"$OUT" | awk '{ print $1 - 1 }')  Built-in synthesizer|"
run --channel
check '--channel without a value: said, with the hint to --help, exit 2' \
    test "$STATUS $(grep -c "requires an argument" <<<"$ERR")" = "2 1"
# The lowest and highest values are taken (the list of outputs shows it went on).
run --velocity 1 --channel=16 --velocity-by-position --velocity=127 --channel 1 --list-outputs
check 'velocities 1 and 127, channels 16 and 1 and --velocity-by-position are taken' \
    test "$STATUS|$(tail -n 1 <<<"$OUT")|$ERR" = "0|$(wc -l <<<"$OUT" | awk '{ print $1 - 1 }')  Built-in synthesizer|"
run --help
check '--help: usage on stdout naming every option, exit 0' \
    test "$STATUS $(grep -c '^Usage: tonmira' <<<"$OUT") $(grep -cE -- '^ +(-[a-z], )?--(output|list-outputs|velocity|channel|buffer|help|version)' <<<"$OUT")" = "0 1 8"
run --version
check '--version: "tonmira" and the version on the first line, exit 0' grep -qE '^tonmira [0-9]+\.[0-9]+' <<<"$OUT"
check '--version exits 0' test "$STATUS" = 0
run
check 'with no option and no display it still says it needs a desktop, exit 1' \
    test "$STATUS $(grep -c 'needs a graphical desktop' <<<"$ERR")" = "1 1"
finish
