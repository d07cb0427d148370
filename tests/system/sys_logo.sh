#!/usr/bin/env bash
# Clicking the logo hands exactly the configured address to the browser,
# through the desktop's opener (xdg-open) and BROWSER. The browser is
# started by the launcher the program forks at start (so that it gets the
# limits the program was started with); when the launcher is gone the
# program opens the page itself, and reaps the launcher. The launcher's
# toolkit is started as the program's was: with the display given on the
# command line (and another, unreachable, in the environment), the page
# still opens. The guardian (the host's, which plays
# into the recording device) holds no end of the launcher's socket, and is
# reaped and replaced should it end first.
. "$(dirname "$0")/../harness/lib.sh"
: "${TONMIRA_HOME_PAGE:?}" "${ENDINGS_HOST:?}"
browser_stub

# child_of PID NAME: the process id of PID's child called NAME.
child_of() { ps -o pid=,comm= --ppid "$1" | awk -v name="$2" '$2 == name { print $1 }'; }
# zombies_of PID: PID's children that ended and were not reaped.
zombies_of() { ps -o pid=,stat=,comm= --ppid "$1" | awk '$2 ~ /^Z/ { print $1 "(" $3 ")" }'; }
no_zombies_of() { [ -z "$(zombies_of "$1")" ]; }
# click_logo LABEL: a click on the logo; checks (as LABEL) that the browser
# got exactly the configured address.
click_logo() {
    rm -f "$OPENED"
    click_at $(centre_of LOGO)
    wait_opened
    echo "$1: the browser was given \"$(cat "$OPENED" 2>/dev/null)\""
    check "$1: the browser got exactly the configured address" test "$(cat "$OPENED" 2>/dev/null)" = "$TONMIRA_HOME_PAGE"
}
# holders_of_launcher_socket LAUNCHER: the process ids that hold the
# other end of a socket the launcher holds (the program's end).
holders_of_launcher_socket() {
    local table
    table=$(ss -xpn)
    awk -v l="pid=$1," 'index($0, l) { print $8 }' <<<"$table" | while read -r peer; do
        awk -v p="$peer" '$6 == p' <<<"$table" | grep -o 'pid=[0-9]*' | cut -d= -f2
    done | sort -un | tr '\n' ' '
}
end_program() { stop_pids "$TONMIRA_PID"; wait "$TONMIRA_PID" 2>/dev/null; }

start_tonmira logo || exit 1
click_logo 'through the launcher'
launcher=$(child_of "$TONMIRA_PID" tonmira-launch)
check 'the program has its launcher' test -n "$launcher"
if [ -n "$launcher" ]; then
    kill -9 "$launcher"
    check 'a launcher that is killed is reaped' wait_until 5 eval 'pid_gone "$launcher" && no_zombies_of "$TONMIRA_PID"'
    echo "the program's children once its launcher was killed: $(ps -o pid=,stat=,comm= --ppid "$TONMIRA_PID" | tr -s ' \n' ' ')"
    click_logo 'without its launcher (the program opens the page itself)'
    click_logo 'and again'
fi
end_program

# The display given as the toolkit's option; the one in the environment
# cannot be reached (a name that is none).
start_tonmira display-option env DISPLAY=:no-such-display "$TONMIRA_BIN" -display "$DISPLAY" || exit 1
click_logo 'started with -display'
end_program

# The host forks the launcher and the guardian as the program does.
TONMIRA_JOURNAL="$ARTIFACTS/logo-guardian.journal" start_tonmira guardian "$ENDINGS_HOST" || exit 1
launcher=$(child_of "$TONMIRA_PID" tonmira-launch)
guardian=$(child_of "$TONMIRA_PID" endings_warden)
holders=$(holders_of_launcher_socket "$launcher")
echo "launcher $launcher, guardian $guardian; the program's end of the launcher's socket is held by: $holders"
check 'the host has its launcher and its guardian' test -n "$launcher" -a -n "$guardian"
check 'the program alone holds its end of the launcher'"'"'s socket' test "$holders" = "$TONMIRA_PID "
kill -9 "$guardian"
check 'a guardian that is killed is reaped' wait_until 5 eval 'pid_gone "$guardian" && no_zombies_of "$TONMIRA_PID"'
replaced() { local now; now=$(child_of "$TONMIRA_PID" endings_warden); test -n "$now" -a "$now" != "$guardian"; }
check 'a guardian that is killed is replaced' wait_until 5 replaced
click_logo 'the host'
end_program
finish
