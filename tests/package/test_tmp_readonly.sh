#!/usr/bin/env bash
# The test helpers on a machine whose /tmp gives no folder (full or
# read-only): each ends at once, saying so, and changes nothing outside it.
# With an empty folder name, root's chmod and chown would land on /run,
# /home and /bin, and files on /; so this runs in a throwaway root
# (tests/harness/throwaway_root.sh) with its /tmp made read-only.
# Needs root (mounts, chroot); without it the test is skipped (exit 77).
set -u
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
: "${TONMIRA_BIN:?}" "${ARTIFACTS:?}"
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: a throwaway root needs root"
    exit 77
fi
case "$src/" in /tmp/*) echo "SKIPPED: the checkout is under /tmp, which this test makes read-only"; exit 77 ;; esac
mkdir -p "$ARTIFACTS"
if [ "${1:-}" != --inside ]; then
    bin_dir=$(cd "$(dirname "$TONMIRA_BIN")" && pwd)
    exec "$here/../harness/throwaway_root.sh" --bind "$bin_dir" --bind "$ARTIFACTS" \
        env TONMIRA_BIN="$TONMIRA_BIN" ARTIFACTS="$ARTIFACTS" bash "$here/test_tmp_readonly.sh" --inside
fi

# Inside the throwaway root.
. "$src/tests/harness/checks.sh"
mount -o remount,ro /tmp || { echo "could not make /tmp read-only"; exit 1; }
export TMPDIR=/tmp
modes() { stat -c '%n %a %u:%g' /run /home /bin /usr/bin; }
strays() { ls -d /runtime /out /err /go /ready /xvfb.log /pulse.log 2>/dev/null; }
before=$(modes)
check 'the test finds no stray files on / to begin with' test -z "$(strays)"

# Each helper: "status|first line that names /tmp".
out=$(bash -c '. "$1/tests/harness/procs.sh"; user_workdir probe; echo "went on with work=\"$work\""' - "$src" 2>&1)
status=$?
echo "user_workdir: status $status: $out"
check 'user_workdir: ends the test, saying why' test "$status|$(tail -n 1 <<<"$out" | grep -c "in /tmp")|$(grep -c 'went on' <<<"$out")" = "1|1|0"

out=$(timeout 60 "$src/tests/harness/session.sh" true 2>&1)
status=$?
echo "session.sh: status $status: $out"
check 'the session: ends with status 1, naming /tmp' test "$status|$(tail -n 1 <<<"$out" | grep -c "in /tmp")" = "1|1"

out=$(timeout 60 bash "$src/tests/system/sys_command_line.sh" 2>&1)
status=$?
echo "sys_command_line: status $status: $(head -n 3 <<<"$out")"
check 'sys_command_line: ends with status 1 before it runs the program' \
    test "$status|$(grep -c '^tonmira ' <<<"$out")" = "1|0"

out=$(timeout 60 bash "$src/tests/system/sys_helpers_end.sh" 2>&1)
status=$?
echo "sys_helpers_end: status $status: $(head -n 3 <<<"$out")"
check 'sys_helpers_end: ends with status 1 at once' test "$status" = 1

check '/run, /home and /bin keep their modes and owners' test "$(modes)" = "$before"
check 'nothing was written on /' test -z "$(strays)"
strays
checks_done
