#!/usr/bin/env bash
# The test harness itself: one definition of each name where it is called
# (one_definition.py), its README listing every function, and wait_until, the one wait, in both its modes: a
# deadline (fractions of a second included) and, for the VM's tests, a count
# of tries (fractions there too).
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/checks.sh"

out=$(python3 "$here/one_definition.py" "$here/../.." 2>&1)
check 'no script defines a name again that a library it sources has' test -z "$out"
[ -z "$out" ] || echo "$out"

# The README lists every function of the libraries here.
unlisted=$(for lib in "$here"/*.sh; do
    case "${lib##*/}" in test_*.sh | session.sh | pulse.sh | pipewire*.sh | throwaway_root.sh) continue ;; esac
    sed -n 's/^\([a-z_][a-z0-9_]*\)() *{.*/\1/p' "$lib" | while read -r name; do
        grep -q "\`$name[\` ]" "$here/README.md" || echo "${lib##*/}: $name"
    done
done)
check 'the README lists every function of the libraries' test -z "$unlisted"
[ -z "$unlisted" ] || echo "$unlisted"

# took COMMAND...: runs it; sets STATUS and TOOK (seconds).
took() {
    local from=$EPOCHREALTIME
    "$@"
    STATUS=$?
    TOOK=$(awk -v a="$from" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
}
never() { return 1; }
env_counted() { WAIT_COUNTED=1 wait_until "$@"; }
third_time() { n=$((n + 1)); [ "$n" -ge 3 ]; }

#    mode      seconds   condition    status  at least   below
rows='
deadline   0.3       never        1       0.3        5
deadline   2         true         0       0          1
deadline   5         third_time   0       0.05       4
counted    0.5       never        1       0.5        5
counted    2         true         0       0          1
counted    5         third_time   0       0.1        4
'
while read -r mode seconds condition status low high; do
    [ -n "$mode" ] || continue
    n=0
    if [ "$mode" = counted ]; then took env_counted "$seconds" "$condition"; else took wait_until "$seconds" "$condition"; fi
    check "wait_until $seconds $condition ($mode): status $STATUS after $TOOK s" \
        eval '[ "$STATUS" = "$status" ] && num_between "$TOOK" "$low" "$high"'
done <<<"$rows"
checks_done
