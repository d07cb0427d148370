#!/usr/bin/env python3
"""Reads `swaymsg -t get_tree -r` on stdin; prints, for the first window whose
name matches argv[1]: shell, floating, content x, y, width, height, focused,
and the surface's own size (WxH)."""
import json
import re
import sys


def windows(node, floating=False):
    for child in node.get("nodes", []):
        yield from windows(child, floating)
    for child in node.get("floating_nodes", []):
        yield from windows(child, True)
    if node.get("type") in ("con", "floating_con") and node.get("name") is not None and not node.get("nodes"):
        yield node, floating


tree = json.load(sys.stdin)
for win, floating in windows(tree):
    if re.search(sys.argv[1], win.get("name") or ""):
        r, w, g = win["rect"], win["window_rect"], win.get("geometry", {})
        print(win.get("shell", "?"), "floating" if floating else "tiled",
              r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"],
              "focused" if win.get("focused") else "unfocused",
              "%dx%d" % (g.get("width", 0), g.get("height", 0)))
        break
