# The checks of the shell tests, sourced by each: every check says "ok" or
# "FAILED" with what it checked, and checks_done ends a test that had a
# failure with status 1.
failures=0
check() { # check DESCRIPTION CONDITION...
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
checks_done() {
    [ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
}
# trim TEXT: TEXT without the blanks around it (a cell of a test's table).
trim() { local s=$1; s=${s#"${s%%[! ]*}"}; echo "${s%"${s##*[! ]}"}"; }
num_between() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v != "none" && v >= lo && v <= hi) }'; }
num_at_least() { awk -v v="$1" -v lo="$2" 'BEGIN { exit !(v != "none" && v >= lo) }'; }
. "$(dirname "${BASH_SOURCE[0]}")/wait.sh"
