# Helpers of the tests on the kernel sequencer (inside the VM, in a test
# session), sourced after tests/harness/lib.sh.

. "$(dirname "${BASH_SOURCE[0]}")/guest_only.sh"
# The guest's sequencer and its ports are the test's own: the program
# chooses its output itself, as a user's does.
TONMIRA_TEST_OUTPUT=

# Every wait here is counted in tries of 0.1 s (wait_until, in
# tests/harness/wait.sh, says why).
WAIT_COUNTED=1

# events LOG [FROM]: the events an aseqdump recorder wrote, from line FROM of
# LOG on, one a line: "on 60 127", "off 60 0", "program 1", "cc 64 127",
# "bend 8191" (aseqdump's: -8192 to 8191, 0 at centre); with STAMPS=1
# each after the time it came (a recorder that wrote it first on the line).
events() {
    tail -n +"${2:-1}" "$1" | awk -v stamps="${STAMPS:-0}" -F'[ ,]+' '
        function field(name) { for (i = 1; i <= NF; i++) if ($i == name) return $(i + 1) }
        function out(what) { print (stamps ? $1 " " : "") what }
        /Note on/ { out("on " field("note") " " field("velocity")) }
        /Note off/ { out("off " field("note") " " field("velocity")) }
        /Program change/ { out("program " field("program")) }
        /Control change/ { out("cc " field("controller") " " field("value")) }
        /Pitch bend/ { out("bend " field("value")) }'
}

# start_client NAME COMMAND...: a sequencer client that writes each event it
# gets as it comes, as aseqdump does; sets REC_PID, REC_LOG and, for a client
# with its own port, REC_PORT.
start_client() {
    local name=$1; shift
    REC_LOG="$ARTIFACTS/$name.events"
    stdbuf -oL "$@" >"$REC_LOG" 2>&1 &
    REC_PID=$!
    started+=("$REC_PID")
    wait_until 20 grep -q '^Waiting for data' "$REC_LOG" || { echo "client $name did not start"; return 1; }
    REC_PORT=$(sed -n 's/^Waiting for data at port \([0-9]*:[0-9]*\).*/\1/p' "$REC_LOG")
}
# start_recorder NAME [aseqdump's options]: a recorder, aseqdump.
start_recorder() { local name=$1; shift; start_client "$name" aseqdump "$@"; }
# start_slow_synth NAME [--announce]: the tests' slow synth, which reads one
# event every 2 ms (about 500 a second, a fraction of what "Stop All Notes"
# clicked at once sends) and says when the kernel emptied its queue for an
# overflow; with --announce it listens to the sequencer's announcements too.
start_slow_synth() { local name=$1; shift; start_client "$name" "$SLOW_SYNTH" "$@" 2; }
count() { events "$1" | grep -c "^$2\$"; }
# input_field CLIENT FIELD: FIELD of CLIENT's input queue, as the kernel
# says ("Pool size", "Cells in use").
input_field() {
    awk -v c="Client $1 " -v f="$2" 'index($0, c) == 1 { inside = 1; next } /^Client/ { inside = 0 }
        inside && /Input pool/ { input = 1 } inside && input && index($0, f) { print $NF; exit }' /proc/asound/seq/clients
}
# sounding_at LOG: the notes sounding at the end of LOG, by its events.
sounding_at() {
    events "$1" | awk '$1 == "on" && $3 > 0 { on[$2] = 1 } $1 == "off" || ($1 == "on" && $3 == 0) { delete on[$2] }
                       END { for (n in on) printf "%s ", n }'
}
has_count() { [ "$(count "$1" "$2")" -ge "$3" ]; }
# The program's client and what its port is connected to, from the kernel.
tonmira_connections() {
    awk '/^Client/ { inside = /"Tonmira"/ } inside && /Connecting To:/ { sub(/.*Connecting To: /, ""); gsub(/, /, "\n"); print }' \
        /proc/asound/seq/clients
}
connected_to() { tonmira_connections | grep -qx "$1"; }
stop_program() { kill -TERM "$TONMIRA_PID"; wait_program; }
# no_box_within SECONDS: no error box shows meanwhile.
no_box_within() { ! wait_until "$1" eval 'test -n "$(visible_now "^Error\$")"'; }

tonmira_client_gone() { ! grep -q '"Tonmira"' /proc/asound/seq/clients; }


# The cells of a synth's queue that the program and its guardian leave free
# for the sequencer's notices of their ends (kSequencerReserve in
# platform/mmsystem/sequencer.h; a queue of 56 cells or more).
SEQUENCER_RESERVE=14

# wrapper NAME COMMAND...: a program for start_tonmira that is COMMAND (the
# program given options, or under setsid), in the same process.
wrapper() {
    local file="$TONMIRA_SESSION_DIR/$1.sh"; shift
    { echo '#!/bin/sh'; printf 'exec'; printf ' %q' "$@"; echo ' "$@"'; } >"$file"
    chmod +x "$file"
    echo "$file"
}
# stop_recorders: ends the guest's aseqdump recorders.
stop_recorders() { pkill -x aseqdump; wait_until 10 eval 'test -z "$(pgrep -x aseqdump)"'; }

# The guardians running (their process ids), none once they are gone.
guardians() { pgrep -x notewarden | tr '\n' ' '; }
