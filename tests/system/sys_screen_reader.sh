#!/usr/bin/env bash
# The window as a screen reader meets it, through the real accessibility
# stack: at-spi2-core's bus launcher and registry on a private session bus,
# switched on as a screen reader switches it on, and a client (pyatspi)
# reading the window over D-Bus as Orca does. Every key is a button named by
# its note, checked while it sounds, and the change reaches the client; a
# key's Press action plays it; the logo's opens the maker's page; a velocity
# step renames the expression mark.
. "$(dirname "$0")/../harness/lib.sh"
: "${ENDINGS_HOST:?}" "${TONMIRA_HOME_PAGE:?}"
bus="$TONMIRA_SESSION_DIR/session-bus"
dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus" >"$ARTIFACTS/reader-session-bus.log" 2>&1 &
started+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$bus"
wait_until 5 test -S "$bus" || { echo "the session bus did not start"; exit 1; }
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$ARTIFACTS/at-spi-bus.log" 2>&1 &
started+=($!)
# A screen reader says it is there through the bus's status: ScreenReaderEnabled
# where the bus has it; at-spi2-core 2.61 and later have IsEnabled alone.
reader_on() {
    local status property=IsEnabled
    status=$(dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Introspectable.Introspect 2>/dev/null) || return 1
    grep -q 'name="ScreenReaderEnabled"' <<<"$status" && property=ScreenReaderEnabled
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
        string:org.a11y.Status string:$property variant:boolean:true >/dev/null 2>&1
}
wait_until 10 reader_on || { echo "the accessibility bus did not start"; cat "$ARTIFACTS/at-spi-bus.log"; exit 1; }

journal="$TONMIRA_SESSION_DIR/journal"
browser_stub
TONMIRA_JOURNAL="$journal" start_tonmira screen-reader "$ENDINGS_HOST" || exit 1
read -r kx ky <<<"$(key_centre 13)"
heard="$TONMIRA_SESSION_DIR/reader.txt"
# Debian's own Python, which python3-pyatspi installs for.
/usr/bin/python3 "$(dirname "$0")/clients/screen_reader.py" "$WID" "$kx" "$ky" >"$heard" 2>"$ARTIFACTS/screen-reader.log"
cat "$heard"
said() { grep -qxF "$1" "$heard"; }
check 'the client finds the window by its title' said "window: Velquor Tonmira"
check 'every key is a button named by its note' eval 'said "keys: 37" && said "key C3: True" && said "key C sharp 4: True" && said "key C6: True"'
check 'the instrument list and the logo have their names' eval 'said "lists: Instrument" && said "logo: Open the maker'"'"'s web page"'
check 'a key is not checked at rest' said "C4 checked at rest: False"
check 'the mouse on C4: the client hears it checked, then unchecked' \
    eval 'said "mouse down: heard checked True, checked True" && said "mouse up: heard unchecked True, checked False"'
check 'C4 offers Press, which plays it as a click does' \
    eval 'said "C4 actions: Press" && said "Press on C4: heard checked True, then unchecked True"'
played=$(grep -E '^(on|off) ' "$journal" | tr '\n' ' ')
echo "sent: $played"
check 'the mouse and the Press each played middle C once' test "$played" = "on 60 off 60 on 60 off 60 "
check 'a velocity step renames the expression mark, which says every value' \
    said "velocity step: heard renamed True; mark: Velocity 111, pitch bend at centre, modulation 0"
check 'the logo offers Press' said "logo actions: Press"
wait_opened
check 'and its Press opens the maker'"'"'s page' test "$(cat "$OPENED" 2>/dev/null)" = "$TONMIRA_HOME_PAGE"
finish
