#!/usr/bin/env bash
# The program is asked to end while its window's thread waits: started while
# the audio server is stopped (SIGSTOP), it waits for the built-in
# synthesizer's output, which waits for the server. SIGTERM, SIGINT and SIGHUP
# end it within a second all the same, with status 0; two SIGTERMs end it at
# once, as SIGTERM's own default does (status 143).
. "$(dirname "$0")/../harness/lib.sh"
server=$(audio_server_pid)
# The server's listening socket, where the program's connection waits unanswered.
if [ "$TONMIRA_AUDIO" = pipewire ]; then socket=$XDG_RUNTIME_DIR/pipewire-0; else socket=$XDG_RUNTIME_DIR/pulse/native; fi
queued() { ss -xlH | awk -v path="$socket" '$5 == path { print $3 }'; }
more_queued() { [ "$(queued)" -gt "$1" ]; }
ended() { ! kill -0 "$1" 2>/dev/null; }
# Signals of one kind do not queue: the second is sent once the first is no
# longer pending (bit N-1 of the process's pending set).
taken() { local pending; pending=$(awk '/^ShdPnd:/ { print $2 }' "/proc/$1/status" 2>/dev/null) || return 0
    [ -z "$pending" ] || (( ((16#$pending) >> ($2 - 1) & 1) == 0 )); }

for signals in TERM INT HUP "TERM TERM"; do
    name=${signals// /-}
    kill -STOP "$server"
    before=$(queued)
    "$TONMIRA_BIN" ${TONMIRA_TEST_OUTPUT:+--output "$TONMIRA_TEST_OUTPUT"} >"$ARTIFACTS/end-while-waiting-$name.log" 2>&1 &
    pid=$!
    started+=("$pid")
    check "$signals: the program waits for the stopped server" wait_until 10 more_queued "$before"
    asked=$(now_s)
    for signal in $signals; do
        wait_until 2 taken "$pid" "$(kill -l "$signal")"
        kill -s "$signal" "$pid"
    done
    wait_until 5 ended "$pid"
    took=$(calc "$(now_s) - $asked")
    status=running
    ended "$pid" && { wait "$pid"; status=$?; }
    kill -CONT "$server"
    echo "SIG${signals// / SIG} while the window waits: ended after $took s, exit status $status"
    check "$signals: the program ends within a second" num_between "$took" 0 1.0
    if [ "$signals" = "TERM TERM" ]; then
        check "$signals: the second signal ends it at once, as SIGTERM does" test "$status" = 143
    else
        check "$signals: exit status 0" test "$status" = 0
    fi
done
finish
