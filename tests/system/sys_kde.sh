#!/usr/bin/env bash
# KDE Plasma's Wayland session: a real KWin (kwin_wayland on a virtual
# screen) with its own session bus, run, like the program, as an
# unprivileged user. KWin is read and driven through its own scripting and
# global shortcuts on the bus: the window must show at 545 x 181, have
# the focus and not be maximisable; KWin's maximise (its shortcut and a
# script's) leaves it where and as it was; KWin's close ends the program
# with status 0 after it closed the port. KWin keeps its input interfaces
# for clients it knows, so keys and clicks are the other Wayland tests'.
# Needs root to run as another user (exit 77 without).
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../harness/procs.sh"
. "$here/../harness/session_bus.sh"
. "$here/../harness/sanitizer_env.sh"
: "${TONMIRA_BIN:?}" "${ENDINGS_HOST:?}" "${ARTIFACTS:?}"
desktop_test KWin "$@"
require_tools kwin_wayland dbus-daemon gdbus
started=$(date +%s%N)

user_workdir kde
copy_programs "$work/bin" "$TONMIRA_BIN" "$ENDINGS_HOST"
# A copy of KWin without the file capability it is installed with (to raise
# its own limits): a process that may not take capabilities is refused the
# binary otherwise.
cp "$(command -v kwin_wayland)" "$work/bin/"
sanitizer_env "$work"
. "$here/../harness/checks.sh"
desktop_session
display=wayland-tonmira
as_user+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/bus")

bus=$(start_session_bus "$work/run" "$uid" "$gid" "$ARTIFACTS/kde-bus.log") ||
    { echo "the session bus did not start"; cat "$ARTIFACTS/kde-bus.log"; exit 1; }
pids+=($bus)
"${as_user[@]}" KWIN_COMPOSE=Q "$work/bin/kwin_wayland" --virtual --width 1280 --height 800 --socket "$display" \
    >"$work/kwin.log" 2>&1 &
pids+=($!)
kwin_up() {
    [ -S "$work/run/$display" ] && "${as_user[@]}" gdbus call --session --dest org.freedesktop.DBus \
        --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner org.kde.KWin 2>/dev/null |
        grep -q true
}
wait_until 20 kwin_up || { echo "KWin did not start"; cat "$work/kwin.log"; exit 1; }
"$work/bin/kwin_wayland" --version 2>/dev/null

# kwin_run NAME: runs the script $work/home/NAME.js inside KWin; what it
# prints lands in KWin's log.
kwin_run() {
    local id
    id=$("${as_user[@]}" gdbus call --session --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.loadScript "$work/home/$1.js" "$1" | tr -dc 0-9)
    [ -n "$id" ] || return 1
    # The loaded script's object: /Scripting/ScriptN since KWin 6, /N before.
    "${as_user[@]}" gdbus call --session --dest org.kde.KWin --object-path "/Scripting/Script$id" \
        --method org.kde.kwin.Script.run >/dev/null 2>&1 ||
        "${as_user[@]}" gdbus call --session --dest org.kde.KWin --object-path "/$id" --method org.kde.kwin.Script.run >/dev/null
    "${as_user[@]}" gdbus call --session --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.unloadScript "$1" >/dev/null
}
shortcut() {
    "${as_user[@]}" gdbus call --session --dest org.kde.kglobalaccel --object-path /component/kwin \
        --method org.kde.kglobalaccel.Component.invokeShortcut "$1" >/dev/null
}
# Sets WIN to what KWin knows of the window: its client area ("X Y W H"),
# whether it offers a maximise, has the focus and is shown maximised.
asked=0
# Every script begins with windows(): KWin's windows, workspace.windowList()
# since KWin 6, clientList() before.
script() {
    { echo 'function windows() { return workspace.windowList ? workspace.windowList() : workspace.clientList(); }'
      cat; } >"$work/home/$1.js"
    chmod 644 "$work/home/$1.js"
}
script window <<'JS'
for (const c of windows()) {
    if (c.caption != "Velquor Tonmira")
        continue;
    // The surface: the client area, under the frame KWin draws round it.
    const g = c.bufferGeometry;
    print("tonmira-window", g.x, g.y, g.width, g.height, "maximisable", c.maximizable,
          "active", c.active);
}
JS
window_now() {
    asked=$((asked + 1))
    local before
    before=$(grep -ac 'js: tonmira-window' "$work/kwin.log")
    kwin_run window || { WIN=; return 1; }
    wait_until 3 eval '[ "$(grep -ac "js: tonmira-window" "$work/kwin.log")" -gt "$before" ]'
    WIN=$(grep -a 'js: tonmira-window' "$work/kwin.log" | tail -n 1 | sed 's/.*tonmira-window //')
}
window_shown() { window_now && [ -n "$WIN" ]; }

journal="$work/journal"
: >"$journal"; chown "$uid" "$journal"
# A KDE desktop decorates the window itself (Breeze). This KWin has no
# decoration of its own to draw: since KWin 6.7 it then offers none, and Qt
# would draw its title bar inside the window's surface. Qt draws none here,
# as under a KDE desktop.
"${as_user[@]}" env QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$display" TONMIRA_JOURNAL="$journal" \
    QT_WAYLAND_DISABLE_WINDOWDECORATION=1 \
    ${SANITIZER_ENV[@]+"${SANITIZER_ENV[@]}"} "$work/bin/endings_host" >"$ARTIFACTS/kde-tonmira.log" 2>&1 &
prog=$!
pids+=($prog)
wait_until 20 window_shown || { echo "the window did not appear"; cat "$work/kwin.log"; exit 1; }
read -r x y w h _ maximisable _ active <<<"$WIN"
echo "KWin's window: $WIN"
placed="$x $y $w $h"
# KWin runs no X server here: the window is native.
check 'the window shows at 545 x 181' test "$w x $h" = "545 x 181"
check 'it has the focus' test "$active" = true
check 'KWin offers no maximise' test "$maximisable" = false

script maximise <<'JS'
for (const c of windows())
    if (c.caption == "Velquor Tonmira")
        c.setMaximize(true, true);
JS
for how in shortcut script; do
    if [ "$how" = shortcut ]; then shortcut 'Window Maximize'; else kwin_run maximise; fi
    sleep 0.5
    window_now
    echo "after KWin's maximise by its $how: $WIN"
    check "KWin's maximise by its $how leaves the window where and as it was" test "${WIN%% maximisable*}" = "$placed"
done

shortcut 'Window Close'
# A sanitizer's build checks for leaks on the way out, which takes a while.
wait_until 30 eval '! kill -0 "$prog" 2>/dev/null'
if kill -0 "$prog" 2>/dev/null; then status=running; else wait "$prog"; status=$?; fi
echo "after KWin's close: exit status $status, last journal line \"$(tail -n 1 "$journal")\""
check "KWin's close ends the program with status 0, the port closed" test "$status $(tail -n 1 "$journal")" = "0 close"
cp "$work/kwin.log" "$ARTIFACTS/kde-kwin.log"
echo "the test took $(( ($(date +%s%N) - started) / 1000000 )) ms"
checks_done
