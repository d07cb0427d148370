#!/usr/bin/env bash
# What the test helpers start ends with them, however they end: the test
# session (tests/harness/session.sh: its X server, its audio server and
# all that comes with it, the command it runs) and the real-time test, which
# starts a system bus, polkit, RTKit and PulseAudio of its own. Each is
# ended as it may be in a test run: it finishes, it is asked to end
# (SIGTERM: ctest, Ctrl+C), or its shell is killed (SIGKILL). Every process
# below it while it ran (taken from /proc, by parent) must then be gone.
# The real-time cases need root (they are left out without).
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../harness/procs.sh"
. "$here/../harness/checks.sh"
: "${TONMIRA_BIN:?}" "${ARTIFACTS:?}"
mkdir -p "$ARTIFACTS"
work=$(mktemp -d /tmp/tonmira-helpers-end.XXXXXX) && [ -n "$work" ] ||
    { echo "no folder for the test in /tmp (full or read-only?)"; exit 1; }
trap 'rm -rf "${work:?}"' EXIT

# tree PID: "pid:start-time command" of PID and every process below it.
tree() {
    local -A children=()
    local stat pid ppid
    local fields
    for stat in /proc/[0-9]*/stat; do
        read -r stat 2>/dev/null <"$stat" || continue
        pid=${stat%% *}
        read -ra fields <<<"${stat##*) }"
        children[${fields[1]}]+=" $pid"
    done
    local queue=("$1") at started
    while [ ${#queue[@]} -gt 0 ]; do
        at=${queue[0]}
        queue=("${queue[@]:1}")
        started=$(start_time "$at")
        [ -n "$started" ] && printf '%s:%s %s\n' "$at" "$started" "$(tr '\0' ' ' 2>/dev/null <"/proc/$at/cmdline" | cut -c1-100)"
        for pid in ${children[$at]:-}; do queue+=("$pid"); done
    done
}
start_time() { awk '{ sub(/^.*\) /, ""); print $20 }' "/proc/$1/stat" 2>/dev/null; }
# still_running LIST: the processes of LIST (tree's lines) that still run
# (the same process id and start time; a zombie counts as gone).
still_running() {
    local line pid
    while read -r line; do
        pid=${line%%:*}
        [ -n "$pid" ] || continue
        [ "$(start_time "$pid")" = "$(cut -d' ' -f1 <<<"${line#*:}")" ] || continue
        [ "$(awk '{ sub(/^.*\) /, ""); print $1 }' "/proc/$pid/stat" 2>/dev/null)" = Z ] && continue
        echo "$line"
    done <<<"$1"
}
all_gone() { [ -z "$(still_running "$1")" ]; }
# folders_of LIST: the helpers' folders in /tmp that the processes of LIST
# (tree's lines, still running) name: the session's, in their environment,
# and the real-time test's, on their command lines.
folders_of() {
    local line pid
    while read -r line; do
        pid=${line%%:*}
        [ -n "$pid" ] || continue
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | sed -n 's|^TONMIRA_SESSION_DIR=\(/tmp/tonmira-session\.[A-Za-z0-9]*\)$|\1|p'
        grep -o '/tmp/tonmira-realtime\.[A-Za-z0-9]*' <<<"$line"
    done <<<"$1" | sort -u
}
# has_commands PID NAME...: whether programs of each NAME run below PID.
has_commands() {
    local list name
    list=$(tree "$1")
    shift
    for name in "$@"; do
        grep -q "^[0-9]*:[0-9]* \([^ ]*/\)\{0,1\}$name\( \|$\)" <<<"$list" || return 1
    done
}

# end_case LABEL PID HOW LIST: ends PID as HOW says (finish: it is let
# finish by the file $work/go; TERM; KILL), then checks (as LABEL) that it
# ends and that nothing of LIST runs within 30 s (a killed process may take
# its time to go on a busy machine).
end_case() {
    local label=$1 pid=$2 how=$3 list=$4 left
    echo "$label: $(wc -l <<<"$list") processes ran: $(awk '{ print $2 }' <<<"$list" | xargs -n1 basename 2>/dev/null | sort | uniq -c | tr -s ' \n' ' ')"
    # A shell killed outright removes nothing: its folder goes here, once
    # all it started has ended.
    local folders=
    [ "$how" = KILL ] && folders=$(folders_of "$list")
    case "$how" in
    finish) touch "$work/go" ;;
    *) kill "-$how" "$pid" ;;
    esac
    # (A session that takes SIGTERM only once its command ends would not end.)
    check "$label: it ends" wait_until 150 pid_gone "$pid"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    wait_until 30 all_gone "$list"
    left=$(still_running "$list")
    [ -n "$left" ] && echo "$label: still running:" && echo "$left"
    check "$label: all it started has ended" test -z "$left"
    [ -z "$left" ] && [ -n "$folders" ] && xargs -d '\n' rm -rf -- <<<"$folders"
    rm -f "$work/go"
}

# The session runs a command that says it is there, then waits for the go.
session_cases=(
    # options      how
    "--no-audio    finish"
    "--no-audio    KILL"
    "              finish"
    "              TERM"
    "              KILL"
    "--pipewire    TERM"
    "--pipewire    KILL"
)
for row in "${session_cases[@]}"; do
    read -r options how <<<"$row"
    [ "$options" = finish ] || [ "$options" = TERM ] || [ "$options" = KILL ] && { how=$options; options=; }
    label="session ${options:-(PulseAudio)}, $how"
    rm -f "$work/ready"
    "$here/../harness/session.sh" $options bash -c 'touch "$1"; until [ -e "$2" ]; do sleep 0.05; done' - "$work/ready" "$work/go" \
        >"$ARTIFACTS/helpers-end-session.log" 2>&1 &
    pid=$!
    if ! wait_until 30 test -e "$work/ready"; then
        check "$label: the session started" false
        cat "$ARTIFACTS/helpers-end-session.log"
        stop_pids "$pid"
        continue
    fi
    end_case "$label" "$pid" "$how" "$(tree "$pid")"
done

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED (needs root): the real-time test's cases"
        checks_done
    exit 0
fi
# The real-time test, once its daemons and its audio server run (RTKit is
# stopped near its end).
for how in finish TERM KILL; do
    label="sys_realtime, $how"
    ARTIFACTS="$ARTIFACTS/helpers-end" bash "$here/sys_realtime.sh" >"$ARTIFACTS/helpers-end-realtime-$how.log" 2>&1 &
    pid=$!
    if ! wait_until 30 has_commands "$pid" rtkit-daemon pulseaudio; then
        check "$label: the test's daemons started" false
        cat "$ARTIFACTS/helpers-end-realtime-$how.log"
        stop_pids "$pid"
        continue
    fi
    list=$(tree "$pid")
    # Let it finish by itself.
    [ "$how" = finish ] && touch "$work/go"
    end_case "$label" "$pid" "$how" "$list"
done
checks_done
