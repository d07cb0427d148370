#!/usr/bin/env bash
# However the program is ended while a note sounds, it turns every note off
# and closes its MIDI port first: SIGTERM, SIGINT, SIGHUP and the end of the
# desktop session end it as the close box does (status 0), a signal also
# while the toolkit is still starting; killed outright after its guardian
# was killed, the guardian that took its place turns the note off; when
# its X server dies under it, the toolkit exits (status 1), and the notes are
# still turned off. The program plays into the
# recording device, which writes what it gets to a journal file as it comes.
. "$(dirname "$0")/../harness/lib.sh"
: "${ENDINGS_HOST:?}"

# start_host NAME: starts the host on $DISPLAY, holds a note down with the
# key I; sets HOST_PID and JOURNAL.
start_host() {
    JOURNAL="$ARTIFACTS/ending-$1.journal"
    rm -f "$JOURNAL"
    TONMIRA_JOURNAL="$JOURNAL" start_tonmira "ending-$1" "$ENDINGS_HOST" || return 1
    HOST_PID=$TONMIRA_PID
    xdotool keydown i
    wait_until 2.5 grep -qs '^on 60$' "$JOURNAL" || { echo "$1: the key I played no note"; return 1; }
}

# wait_end: waits up to 10 s for the host to end; sets STATUS (or "running").
wait_end() {
    STATUS=running
    wait_until 10 pid_gone "$HOST_PID" || return 1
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

# Killed outright (SIGKILL) after its guardian was killed: the guardian
# started in its place knows the note that sounds, and turns it off (the
# host's guardian writes its note-offs to the journal, then "close").
warden() { ps -o pid=,comm= --ppid "$HOST_PID" | awk '$2 == "endings_warden" { print $1 }'; }
if start_host guardian-replaced; then
    first=$(warden)
    [ -z "$first" ] || kill -KILL "$first"
    replaced() { local now; now=$(warden); test -n "$now" -a "$now" != "$first"; }
    wait_until 5 replaced
    echo "SIGKILL after the guardian was killed: the guardian ${first:-none} killed, $(warden) in its place"
    check 'SIGKILL after the guardian was killed: a guardian took its place' replaced
    kill -KILL "$HOST_PID"
    wait_end
    wait_until 5 eval 'test "$(tail -n 1 "$JOURNAL")" = close'
    xdotool keyup i
    got=$(sed '0,/^on 60$/d' "$JOURNAL" | tr '\n' ' ')
    echo "SIGKILL after the guardian was killed (status $STATUS): after the note \"$got\""
    check 'SIGKILL after the guardian was killed: the new guardian turns the note off' test "$got" = 'off 60 close '
else
    failures=$((failures + 1))
fi

# The desktop session ends (the user logs out): the session manager asks
# every client to save itself for a shutdown, then tells it to die. The
# program ends as by its close box.
: "${SESSION_MANAGER_BIN:?}"
mkfifo "$TONMIRA_SESSION_DIR/sm-in"
"$SESSION_MANAGER_BIN" <"$TONMIRA_SESSION_DIR/sm-in" >"$ARTIFACTS/session-manager.log" 2>&1 &
started+=($!)
exec {sm_in}>"$TONMIRA_SESSION_DIR/sm-in"
sm_said() { grep -q "^$1\$" "$ARTIFACTS/session-manager.log" 2>/dev/null; }
sm_address() { test -n "$(head -n 1 "$ARTIFACTS/session-manager.log" 2>/dev/null)"; }
wait_until 5 sm_address
if SESSION_MANAGER=$(head -n 1 "$ARTIFACTS/session-manager.log") start_host session-end; then
    wait_until 5 sm_said registered || echo "the program did not register with the session manager"
    echo end >&"$sm_in"
    wait_end
    xdotool keyup i
    echo "session manager: $(tail -n +2 "$ARTIFACTS/session-manager.log" | tr '\n' ';')"
    check_journal "session end"
    check 'session end: the program was asked to save itself' sm_said saved
    check 'session end: exit status 0' test "$STATUS" = 0
else
    failures=$((failures + 1))
fi
exec {sm_in}>&-

# A signal while the toolkit starts: the X connection is slow to answer (a
# relay that holds each connection a second before it passes it on), and the
# signal comes meanwhile. It must not kill the program: the program ends
# with status 0, and its window is never shown.
# The relay takes a display number of its own as an X server does: the
# first whose abstract socket it can bind (a number another server holds
# is never taken), then the socket file beside it.
relay_display="$ARTIFACTS/ending-relay.display"
rm -f "$relay_display" "$ARTIFACTS/ending-relay.log"
/usr/bin/python3 -c '
import errno, os, signal, socket, sys, threading, time
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
def claim():
    for n in range(1000):
        abstract = socket.socket(socket.AF_UNIX)
        try:
            abstract.bind("\0/tmp/.X11-unix/X%d" % n)
        except OSError as e:
            abstract.close()
            if e.errno == errno.EADDRINUSE:
                continue
            raise
        path = "/tmp/.X11-unix/X%d" % n
        try:
            os.unlink(path)
        except FileNotFoundError:
            pass
        named = socket.socket(socket.AF_UNIX)
        named.bind(path)
        return n, path, (abstract, named)
    sys.exit("no display number is free")
def pump(a, b):
    try:
        while True:
            data = a.recv(65536)
            if not data:
                break
            b.sendall(data)
    except OSError:
        pass
    for s in (a, b):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
def serve(server):
    while True:
        client = server.accept()[0]
        open(sys.argv[2], "a").write("accepted\n")
        time.sleep(1.0)
        upstream = socket.socket(socket.AF_UNIX)
        upstream.connect(sys.argv[1])
        threading.Thread(target=pump, args=(client, upstream), daemon=True).start()
        threading.Thread(target=pump, args=(upstream, client), daemon=True).start()
number, path, servers = claim()
try:
    for server in servers:
        server.listen(8)
        threading.Thread(target=serve, args=(server,), daemon=True).start()
    with open(sys.argv[3] + ".part", "w") as f:
        f.write("%d\n" % number)
    os.rename(sys.argv[3] + ".part", sys.argv[3])
    # Asleep, not waiting on a lock: SIGTERM may come to any thread, and
    # only this one runs the handler, once it runs again.
    while True:
        time.sleep(0.1)
finally:
    os.unlink(path)
' "/tmp/.X11-unix/X${DISPLAY#:}" "$ARTIFACTS/ending-relay.log" "$relay_display" &
relay_pid=$!
started+=("$relay_pid")
check 'the relay listens' wait_until 10 test -s "$relay_display"
JOURNAL="$ARTIFACTS/ending-starting.journal"
rm -f "$JOURNAL"
DISPLAY=":$(cat "$relay_display")" TONMIRA_JOURNAL="$JOURNAL" "$ENDINGS_HOST" >"$ARTIFACTS/ending-starting.log" 2>&1 &
HOST_PID=$!
started+=("$HOST_PID")
# Once the relay holds the program's connection, the toolkit waits for it.
check 'the relay holds the program'"'"'s connection' wait_until 2 grep -qs accepted "$ARTIFACTS/ending-relay.log"
term_watching_window "$HOST_PID"
echo "SIGTERM while the toolkit starts: exit status $STATUS"
check 'SIGTERM while the toolkit starts: exit status 0, not killed' test "$STATUS" = 0
check 'and the window was not shown' test -z "$SHOWN"
check 'and its port was closed' test "$(tail -n 1 "$JOURNAL" 2>/dev/null)" = close
stop_pids "$relay_pid"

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
