#!/usr/bin/env bash
# The scripts that run inside the test VM only stop at once anywhere else,
# saying so, before they touch the machine. Run here as an unprivileged
# user (nobody, where the test has root), so that a script that went on
# could change nothing of this machine. Nobody may not read the checkout
# (a clone in root's home): the scripts run from a copy of their folders.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/checks.sh"
: "${TONMIRA_BIN:?}" "${ARTIFACTS:?}"
mkdir -p "$ARTIFACTS"
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid 65534 --regid 65534 --clear-groups)
out=$(mktemp -d "${TMPDIR:-/tmp}/tonmira-guest-only.XXXXXX") || exit 1
trap 'rm -rf "${out:?}"' EXIT
chmod 777 "$out"
tree=$out/tree
mkdir -p "$tree/tests"
cp -r "$here/../../tests/harness" "$here/../../tests/vm" "$tree/tests/" && cp -r "$here/../../bench" "$tree/" &&
    chmod -R a+rX "$tree" || exit 1
for script in tests/vm/vm_sequencer.sh tests/vm/vm_guardian.sh tests/vm/vm_slow_readers.sh \
              tests/vm/vm_touchscreen.sh tests/vm/sys_sound_card.sh bench/soak.sh bench/card_guest.sh; do
    timeout 30 "${as_user[@]}" env TONMIRA_BIN="$TONMIRA_BIN" ARTIFACTS="$out/artifacts" HOME="$out" \
        bash "$tree/$script" </dev/null >"$out/said" 2>&1
    status=$?
    echo "$script: status $status: $(head -n 3 "$out/said")"
    check "$script on this machine: status 1, one line naming the VM, nothing else done" \
        test "$status|$(wc -l <"$out/said")|$(grep -c 'inside the test VM only' "$out/said")|$(ls "$out/artifacts" 2>/dev/null | wc -l)" = "1|1|1|0"
done
checks_done
