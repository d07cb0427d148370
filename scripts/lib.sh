# What the scripts share; sourced by them (. scripts/lib.sh), never run.

# The services enabled for logins and for the system, as their links: what
# a set-up or a test run may not leave enabled that was not before.
enabled_units() { find /etc/systemd/user /etc/systemd/system -type l 2>/dev/null | sort; }

# elapsed START: the time since START (date +%s.%N), as "12 s".
elapsed() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f s", b - a }'; }

# timed NAME COMMAND...: runs COMMAND as a job of its own (so that set -e
# holds inside a function it runs, and a signal to the script is taken at
# once), sets took to its time and timed_status to its status, and adds
# "NAME  TIME" to timings. It returns 0: called as the left of || or in an
# if, it would switch set -e off inside COMMAND.
timings=()
took=
timed_status=0
timed() {
    local name=$1 start pid
    shift
    start=$(date +%s.%N)
    timed_status=0
    "$@" &
    pid=$!
    wait "$pid" || timed_status=$?
    took=$(elapsed "$start")
    timings+=("$(printf '%-34s %s' "$name" "$took")")
}

# stage NAME COMMAND...: says it begins, runs it timed (above) and says its
# time, or fails by its name. The script defines say and fail.
stage() {
    local name=$1
    say "--- $name"
    timed "$@"
    [ "$timed_status" -eq 0 ] || fail "$name (status $timed_status)"
    say "$name took $took"
}
