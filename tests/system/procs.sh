# Shared by the test session, the system tests and the benchmarks: stopping
# processes by pid and bounded waits for the X server's windows and the audio
# server. Sourced, not run.

# Stops each PID: SIGTERM, up to 5 s to go, then SIGKILL.
stop_pids() {
    local pid
    for pid in "$@"; do kill "$pid" 2>/dev/null; done
    for pid in "$@"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null
    done
}

# Prints the id of the visible window whose name matches PATTERN, waiting
# up to 10 s for it; prints nothing if none comes.
wait_visible() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
visible_now() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }

# The unprivileged user tests run programs as (sway refuses root; RTKit
# serves ordinary users): made if it is not there; sets TEST_USER, TEST_UID
# and TEST_GID.
test_user() {
    TEST_USER=tonmira-test
    id "$TEST_USER" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$TEST_USER"
    TEST_UID=$(id -u "$TEST_USER"); TEST_GID=$(id -g "$TEST_USER")
}

# Waits up to 10 s for the audio server to answer.
wait_pulse() {
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}

# copy_programs DIR FILE...: copies the programs into DIR for another user to
# run, with the built-in synthesizer's module where they look for it (the
# build tree's, beside the program's directory).
copy_programs() {
    local dir=$1; shift
    cp "$@" "$dir/"
    mkdir -p "$dir/lib/tonmira"
    cp "$(dirname "$TONMIRA_BIN")/lib/tonmira/tonmira-synth.so" "$dir/lib/tonmira/"
}
