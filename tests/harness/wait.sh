# Bounded waits, sourced by the shell tests and their helpers (more than once
# is harmless).

# wait_until SECONDS COMMAND...: polls COMMAND until it succeeds or SECONDS
# (fractions allowed) pass; fails then. A condition with $(...) in it goes
# through eval, to be read anew each time. Polls every WAIT_STEP seconds
# (0.05 unless set, as in "WAIT_STEP=0.1 wait_until ...", for a costly one).
# With WAIT_COUNTED=1 (the VM's tests: tests/harness/seqlib.sh sets it) SECONDS
# is counted in tries instead, one every WAIT_STEP (0.1 there), however
# long each takes, so that a slow guest's commands do not eat the bound.
wait_until() {
    if [ "${WAIT_COUNTED:-0}" = 1 ]; then
        local _wait_tries _wait_step=${WAIT_STEP:-0.1}
        if [[ $1 =~ ^[0-9]+$ && $_wait_step = 0.1 ]]; then
            _wait_tries=$(($1 * 10))
        else
            _wait_tries=$(awk -v s="$1" -v t="$_wait_step" 'BEGIN { n = int(s / t + 0.5); print n < 1 ? 1 : n }')
        fi
        shift
        for _ in $(seq "$_wait_tries"); do "$@" && return 0; sleep "$_wait_step"; done
        "$@"
        return
    fi
    local _wait_s=${1%.*} _wait_f=
    [[ $1 == *.* ]] && _wait_f=${1#*.}
    _wait_f=${_wait_f}000000000
    local _wait_end=$(( $(date +%s%N) + ${_wait_s:-0} * 1000000000 + 10#${_wait_f:0:9} ))
    shift
    until "$@"; do
        [ "$(date +%s%N)" -lt "$_wait_end" ] || return 1
        sleep "${WAIT_STEP:-0.05}"
    done
}
# pid_gone PID: whether the process has ended (a child of ours not yet
# waited for has ended too).
pid_gone() { ! kill -0 "$1" 2>/dev/null || grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }
