#!/usr/bin/env bash
# The browser's launcher (the process the program forks at start to open its
# web page) as the window and the desktop see it: while it is asked, the
# window goes on playing (a key let go ends its note at once); the toolkit
# its child starts for a click is no client of the desktop's session
# manager (the program is, once).
# The program plays into the recording device (the endings host).
. "$(dirname "$0")/../harness/lib.sh"
: "${ENDINGS_HOST:?}" "${SESSION_MANAGER_BIN:?}" "${TONMIRA_HOME_PAGE:?}"
browser_stub

launcher_of() { ps -o pid=,comm= --ppid "$1" | awk '$2 == "tonmira-launch" { print $1 }'; }
no_children() { [ -z "$(ps -o pid= --ppid "$1")" ]; }
# start_host NAME: the host with its journal; sets JOURNAL and LAUNCHER.
start_host() {
    JOURNAL="$ARTIFACTS/launcher-$1.journal"
    rm -f "$JOURNAL" "$OPENED"
    TONMIRA_JOURNAL="$JOURNAL" start_tonmira "launcher-$1" "$ENDINGS_HOST" || return 1
    LAUNCHER=$(launcher_of "$TONMIRA_PID")
    [ -n "$LAUNCHER" ] || { echo "$1: the host has no launcher"; return 1; }
}

# The launcher is slow to answer (stopped): a key played meanwhile sounds
# and ends at once, and the page opens once the launcher goes on.
if start_host slow; then
    kill -STOP "$LAUNCHER"
    click_at $(centre_of LOGO)
    xdotool key i
    check 'a slow launcher: a key played while it is asked sounds and ends' \
        wait_until 5 eval 'grep -qx "on 60" "$JOURNAL" && grep -qx "off 60" "$JOURNAL"'
    kill -CONT "$LAUNCHER"
    check 'and the page opens once it answers' wait_opened
    check 'with no error box' test -z "$(visible_now '^Error$')"
    stop_started
else
    failures=$((failures + 1))
fi

# Under a session manager: the program registers once, and a click on the
# logo registers nothing more.
mkfifo "$TONMIRA_SESSION_DIR/sm-in"
"$SESSION_MANAGER_BIN" <"$TONMIRA_SESSION_DIR/sm-in" >"$ARTIFACTS/launcher-session-manager.log" 2>&1 &
sm=$!
exec {sm_in}>"$TONMIRA_SESSION_DIR/sm-in"
registered() { grep -c '^registered$' "$ARTIFACTS/launcher-session-manager.log"; }
wait_until 5 test -n "$(head -n 1 "$ARTIFACTS/launcher-session-manager.log" 2>/dev/null)"
if SESSION_MANAGER=$(head -n 1 "$ARTIFACTS/launcher-session-manager.log") start_host session; then
    wait_until 5 eval '[ "$(registered)" -ge 1 ]'
    click_at $(centre_of LOGO)
    check 'under a session manager: the page opens' wait_opened
    wait_until 10 no_children "$LAUNCHER"
    echo "session manager: $(tail -n +2 "$ARTIFACTS/launcher-session-manager.log" | tr '\n' ';')"
    check 'the program is its one client: the launcher'"'"'s toolkit registers none' test "$(registered)" = 1
    stop_started
else
    failures=$((failures + 1))
fi
exec {sm_in}>&-
stop_pids "$sm"

finish
