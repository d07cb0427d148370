#!/usr/bin/env bash
# However the program is ended while a note sounds, it turns every note off
# and closes its MIDI port first: SIGTERM, SIGINT and SIGHUP end it as the
# close box does (status 0); when its X server dies under it, the toolkit
# exits (status 1), and the notes are still turned off. The program plays into the
# recording device, which writes what it gets to a journal file as it comes.
. "$(dirname "$0")/lib.sh"
: "${ENDINGS_HOST:?}"

# start_host NAME: starts the host on $DISPLAY, holds a note down with the
# key I; sets HOST_PID and JOURNAL.
start_host() {
    JOURNAL="$ARTIFACTS/ending-$1.journal"
    rm -f "$JOURNAL"
    TONMIRA_JOURNAL="$JOURNAL" start_tonmira "ending-$1" "$ENDINGS_HOST" || return 1
    HOST_PID=$TONMIRA_PID
    xdotool keydown i; sleep 0.3
}

# wait_end: waits up to 10 s for the host to end; sets STATUS (or "running").
wait_end() {
    STATUS=running
    for _ in $(seq 100); do kill -0 "$HOST_PID" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$HOST_PID" 2>/dev/null && return 1
    wait "$HOST_PID"; STATUS=$?
}

# check_journal NAME: a note was sounding, then came the 97 note-offs (0 to
# 96) and the close, the last line.
check_journal() {
    local on offs last
    on=$(grep -c '^on 60$' "$JOURNAL")
    offs=$(awk '/^on 60$/ { seen = 1; n = 0; next } seen && /^off / { n++ } END { print n + 0 }' "$JOURNAL")
    last=$(tail -n 1 "$JOURNAL")
    echo "$1: note-ons of middle C $on, note-offs after it $offs, last line \"$last\", exit status $STATUS"
    check "$1: the note sounded" test "$on" -eq 1
    check "$1: the 97 note-offs went out" test "$offs" -ge 97
    check "$1: then the port was closed" test "$last" = close
}

for signal in TERM INT HUP; do
    start_host "$signal" || { failures=$((failures + 1)); continue; }
    kill -s "$signal" "$HOST_PID"
    wait_end
    xdotool keyup i
    check_journal "SIG$signal"
    check "SIG$signal: exit status 0" test "$STATUS" = 0
done

# An X server of its own, killed under the program.
start_x_server ending
if DISPLAY=$XDISPLAY start_host x-server-gone; then
    kill -9 "$XSERVER_PID"
    wait_end
    check_journal "X server gone"
    check "X server gone: the program ended with exit status 1" test "$STATUS" = 1
else
    failures=$((failures + 1))
fi
finish
