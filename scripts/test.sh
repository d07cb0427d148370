#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: unit and
# window tests, system tests against a private X server and audio server;
# then all of them again built with AddressSanitizer and
# UndefinedBehaviorSanitizer (all but the package test, which builds,
# installs and purges the Debian package once, and the test in a virtual
# machine with a kernel sequencer, which runs the first build's program);
# and the built-in synth's unit tests built with ThreadSanitizer, an audio
# thread rendering while messages are sent. Then the build and the unit,
# window, system, desktop and VM tests once more on Debian 13, in a root of
# its own (scripts/test-release.sh trixie; root only: without root it says
# SKIPPED and why). At the end it checks that no service is
# enabled for logins or the system that was not before.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
units_before=$(enabled_units)
bash scripts/setup.sh test
jobs=$(nproc)
root=$PWD

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure --timeout 300 -LE "package|vm")
# The package and VM tests wait mostly on the archive and on their guests:
# where there are cores enough, three run side by side (those that install
# in roots of their own still run alone).
side_by_side=1
[ "$jobs" -lt 6 ] || side_by_side=3
(cd build && ctest --output-on-failure --timeout 300 -L "package|vm" -j"$side_by_side")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DTONMIRA_SANITIZE=ON
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    LSAN_OPTIONS=suppressions="$root/tests/lsan.supp":print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure --timeout 600 -LE "package|vm")

# The tests of what runs on threads of its own: the synth's, and the start-up
# check's messages from several threads.
synth_tests=(tst_builtinsynth tst_soundfontreader tst_instrumentpins tst_eventschedule tst_idlegate tst_synthoutputs
    tst_realtime tst_startupcheck)
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DTONMIRA_SANITIZE_THREAD=ON
cmake --build build-tsan -j"$jobs" --target "${synth_tests[@]}"
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions="$root/tests/tsan.supp" \
    ctest --output-on-failure --timeout 600 -R "^($(IFS='|'; echo "${synth_tests[*]}"))\$")

status=0
bash scripts/test-release.sh trixie || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"

added=$(comm -13 <(echo "$units_before") <(enabled_units))
if [ -n "$added" ]; then
    echo "test.sh: the tests left services enabled that were not before:" >&2
    echo "$added" >&2
    exit 1
fi
echo "test.sh: no service enabled that was not before"
