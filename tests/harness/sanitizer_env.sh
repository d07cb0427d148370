# The sanitizers' settings of the test run, for a program the test starts as
# another user through "env -i": sourced by the test, not run.

# sanitizer_env DIR: sets SANITIZER_ENV to the ASAN_, LSAN_ and UBSAN_OPTIONS
# the test has (as NAME=VALUE words for env), with the leak suppressions
# copied into DIR, where the user can read them. Allocations are recorded
# with full unwinding: what the toolkit's Wayland platform leaves at exit is
# told apart by its functions, in libraries without frame pointers.
sanitizer_env() {
    local dir=$1 var value supp
    SANITIZER_ENV=()
    for var in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
        value=${!var:-}
        [ -n "$value" ] || continue
        supp=$(sed -n 's/^\(.*:\)\{0,1\}suppressions=\([^:]*\).*/\2/p' <<<"$value")
        if [ -n "$supp" ] && [ -r "$supp" ]; then
            cp "$supp" "$dir/$var.supp"
            chmod 644 "$dir/$var.supp"
            value=${value/suppressions=$supp/suppressions=$dir/$var.supp}
        fi
        [ "$var" = ASAN_OPTIONS ] && value="$value:fast_unwind_on_malloc=0"
        SANITIZER_ENV+=("$var=$value")
    done
}
