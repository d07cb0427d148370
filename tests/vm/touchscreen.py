#!/usr/bin/env python3
"""A touchscreen of our own through the kernel's uinput: a direct multi-touch
device (slots, tracking ids) as a touchscreen's driver reports one, so that
udev and libinput take it for a real one. Prints "ready WIDTH HEIGHT" once it
exists, then reads lines from stdin and answers each with "ok":
  down SLOT X Y   a finger on the screen at X, Y (device units)
  move SLOT X Y   that finger slides there
  up SLOT         the finger lifts"""
import sys

from evdev import AbsInfo, UInput, ecodes as e

WIDTH, HEIGHT = 4096, 4096


def axis(high):
    return AbsInfo(value=0, min=0, max=high, fuzz=0, flat=0, resolution=16)


screen = UInput(
    {
        e.EV_KEY: [e.BTN_TOUCH],
        e.EV_ABS: [
            (e.ABS_X, axis(WIDTH - 1)),
            (e.ABS_Y, axis(HEIGHT - 1)),
            (e.ABS_MT_SLOT, AbsInfo(0, 0, 9, 0, 0, 0)),
            (e.ABS_MT_TRACKING_ID, AbsInfo(0, 0, 65535, 0, 0, 0)),
            (e.ABS_MT_POSITION_X, axis(WIDTH - 1)),
            (e.ABS_MT_POSITION_Y, axis(HEIGHT - 1)),
        ],
    },
    name="Tonmira test touchscreen",
    input_props=[e.INPUT_PROP_DIRECT],
)
print("ready", WIDTH, HEIGHT, flush=True)
down = {}
next_id = 1
for line in sys.stdin:
    words = line.split()
    try:
        slot = int(words[1])
        screen.write(e.EV_ABS, e.ABS_MT_SLOT, slot)
        if words[0] in ("down", "move"):
            x, y = int(words[2]), int(words[3])
            if words[0] == "down":
                screen.write(e.EV_ABS, e.ABS_MT_TRACKING_ID, next_id)
                next_id += 1
            down[slot] = (x, y)
            screen.write(e.EV_ABS, e.ABS_MT_POSITION_X, x)
            screen.write(e.EV_ABS, e.ABS_MT_POSITION_Y, y)
        elif words[0] == "up":
            screen.write(e.EV_ABS, e.ABS_MT_TRACKING_ID, -1)
            down.pop(slot, None)
        else:
            raise ValueError(words[0])
        # The single-touch axes follow the first finger down.
        screen.write(e.EV_KEY, e.BTN_TOUCH, 1 if down else 0)
        if down:
            x, y = down[min(down)]
            screen.write(e.EV_ABS, e.ABS_X, x)
            screen.write(e.EV_ABS, e.ABS_Y, y)
        screen.syn()
        print("ok", flush=True)
    except (IndexError, ValueError) as error:
        print("bad line:", line.strip(), error, flush=True)
