"""What a screen reader learns of the window over the desktop's accessibility
bus (AT-SPI, as Orca reads it): run with the window's X id and the client
positions of key C4 and the logo. Prints one "name: value" line per finding
for the test to check, and drives the window as a user would (the mouse
through xdotool, the Press action as a screen reader's user invokes it).
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

wid, key_x, key_y = sys.argv[1], sys.argv[2], sys.argv[3]
events = []


def on_event(event):
    events.append((event.source.name, event.type, event.detail1))


def pump(until, seconds=5.0):
    """Runs the event loop until `until()` holds or `seconds` pass."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        if until():
            return True
        time.sleep(0.02)
    return until()


def find_frame():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None:
            continue
        for window in app:
            if window is not None and window.name == "Velquor Tonmira":
                return app, window
    return None, None


app = frame = None
end = time.monotonic() + 10
while frame is None and time.monotonic() < end:
    app, frame = find_frame()
    if frame is None:
        time.sleep(0.2)
print(f"window: {frame.name if frame else 'none'}")
if frame is None:
    sys.exit(0)
print(f"application: {app.name}")


# Roles by their value: their names change between releases of the bus
# ("push button" in at-spi2-core 2.46, "button" in 2.56).
def descendants(roles):
    return pyatspi.findAllDescendants(frame, lambda a: a.getRole() in roles)


buttons = descendants((pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX))
keys = [b for b in buttons if b.name[:1] in "CDEFGAB" and b.name[-1:].isdigit()]
print(f"keys: {len(keys)}")
for name in ("C3", "C sharp 4", "C6"):
    print(f"key {name}: {any(k.name == name for k in keys)}")
lists = descendants((pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX))
print(f"lists: {', '.join(l.name for l in lists)}")
c4 = next((k for k in keys if k.name == "C4"), None)
logo = next((b for b in buttons if b.name == "Open the maker's web page"), None)
print(f"logo: {logo.name if logo else 'none'}")
if c4 is None or logo is None:
    sys.exit(0)


def checked(accessible):
    return accessible.getState().contains(pyatspi.STATE_CHECKED)


def heard(name, value):
    return any(e == (name, "object:state-changed:checked", value) for e in events)


print(f"C4 role: {c4.getRoleName()}")
print(f"C4 checked at rest: {checked(c4)}")
pyatspi.Registry.registerEventListener(on_event, "object:state-changed:checked")
pump(lambda: False, 0.3)

# The mouse: down on C4, and up again.
subprocess.run(["xdotool", "mousemove", "--window", wid, key_x, key_y, "mousedown", "1"], check=True)
print(f"mouse down: heard checked {pump(lambda: heard('C4', 1))}, checked {checked(c4)}")
subprocess.run(["xdotool", "mouseup", "1"], check=True)
print(f"mouse up: heard unchecked {pump(lambda: heard('C4', 0))}, checked {checked(c4)}")

# The screen reader's own Press on C4.
events.clear()
action = c4.queryAction()
names = [action.getName(i) for i in range(action.nActions)]
print(f"C4 actions: {', '.join(names)}")
if "Press" in names:
    action.doAction(names.index("Press"))
    down = pump(lambda: heard("C4", 1))
    up = pump(lambda: heard("C4", 0))
    print(f"Press on C4: heard checked {down}, then unchecked {up}")

# The expression mark: a step of the velocity (the = key) shows it, and the
# client hears its new name, which says every value.
def mark():
    labels = descendants((pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC))
    return next((l for l in labels if l.name.startswith("Velocity")), None)


events.clear()
pyatspi.Registry.registerEventListener(on_event, "object:property-change:accessible-name")
subprocess.run(["xdotool", "key", "equal"], check=True)
renamed = pump(lambda: any(e[0].startswith("Velocity 111") and "accessible-name" in e[1] for e in events))
found = mark()
print(f"velocity step: heard renamed {renamed}; mark: {found.name if found else 'none'}")

logo_action = logo.queryAction()
logo_names = [logo_action.getName(i) for i in range(logo_action.nActions)]
print(f"logo actions: {', '.join(logo_names)}")
if "Press" in logo_names:
    logo_action.doAction(logo_names.index("Press"))
    print("logo pressed")
