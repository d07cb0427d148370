# Private X servers for the tests and benchmarks. Sourced, not run.
. "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

# start_xvfb LOG [ARGUMENT...]: starts Xvfb (with the ARGUMENTs, a screen
# for one) on a display number the server picks itself as it takes it
# (-displayfd), so that no other server, of this test run or any other, can
# take the number between a look and a start. Waits up to 30 s for the
# server to take clients (it says so once it is set up, keymap and all,
# which takes a while in an emulated machine); sets XVFB_PID and
# XVFB_DISPLAY (":N"). The server is killed should the caller's shell end
# without stopping it (so call this in the shell that stops it, not in a
# subshell). Fails, with the server's log on stderr, if it does not come.
start_xvfb() {
    local log=$1 number
    shift
    number=$(mktemp "${TMPDIR:-/tmp}/tonmira-display.XXXXXX") || return 1
    # The number comes, with a line break, once the server listens.
    setpriv --pdeathsig KILL Xvfb -displayfd 3 -nolisten tcp -noreset "$@" 3>"$number" >"$log" 2>&1 &
    XVFB_PID=$!
    wait_until 30 eval 'read -r XVFB_DISPLAY <"$number" || pid_gone "$XVFB_PID"'
    read -r XVFB_DISPLAY <"$number"
    rm -f "$number"
    XVFB_DISPLAY=:$XVFB_DISPLAY
    if ! [[ $XVFB_DISPLAY =~ ^:[0-9]+$ ]] || pid_gone "$XVFB_PID"; then
        echo "Xvfb did not start:" >&2
        cat "$log" >&2
        kill -9 "$XVFB_PID" 2>/dev/null
        return 1
    fi
}
