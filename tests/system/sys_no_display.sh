#!/usr/bin/env bash
# Started where there is no desktop, the program says so in one line on
# stderr and exits with status 1: no display at all, and a display that is
# set but cannot be reached.
. "$(dirname "$0")/../harness/lib.sh"

# try NAME ENV...: runs the program with the given environment changes.
try() {
    local name=$1; shift
    local err="$ARTIFACTS/no-display-$name.err" status
    timeout 20 env "$@" "$TONMIRA_BIN" >/dev/null 2>"$err"
    status=$?
    echo "$name: exit status $status, stderr: $(cat "$err")"
    check "$name: exit status 1" test "$status" = 1
    check "$name: one line on stderr" test "$(wc -l <"$err")" = 1
    check "$name: it says a graphical desktop is needed" grep -q 'needs a graphical desktop (X11 or Wayland)' "$err"
    LAST_ERR=$err
}
try none -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM
check 'none: it says no display was found' grep -q 'no display was found' "$LAST_ERR"
try unreachable -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:249
check 'unreachable: it names the display' grep -q '":249" cannot be reached' "$LAST_ERR"
# A display's name is said as it may be shown on a terminal: a control in it
# is written out, not obeyed.
try unreachable-escape -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=$':249\e[2J\e]0;owned\a'
check 'unreachable-escape: its controls written out' grep -qF '":249\x1b[2J\x1b]0;owned\x07" cannot be reached' "$LAST_ERR"
check 'unreachable-escape: no control on stderr' test "$(tr -d '\n' <"$LAST_ERR" | LC_ALL=C grep -c '[[:cntrl:]]')" = 0
try unreachable-wayland -u DISPLAY WAYLAND_DISPLAY=no-such-wayland QT_QPA_PLATFORM=wayland
# libwayland's own complaint about the missing runtime folder is held with
# the toolkit's, so that the one line stays one.
try wayland-without-runtime-dir -u DISPLAY -u XDG_RUNTIME_DIR WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=wayland

# When something else stops the toolkit, its own words are passed on, in one
# line, and the display is not blamed.
err="$ARTIFACTS/no-display-plugin.err"
timeout 20 env -u WAYLAND_DISPLAY DISPLAY=:249 QT_QPA_PLATFORM=no-such-platform "$TONMIRA_BIN" >/dev/null 2>"$err"
status=$?
echo "missing platform plugin: exit status $status, stderr: $(cat "$err")"
check 'a missing platform plugin: exit status 1, one line on stderr' test "$status $(wc -l <"$err")" = "1 1"
check "it passes the toolkit's words on" grep -q 'platform plugin "no-such-platform"' "$err"
check 'and does not blame the display' test "$(grep -c 'cannot be reached' "$err")" = 0
finish
