#!/usr/bin/env python3
"""Every shell function the tests, benchmarks and scripts call has one
definition where it is called: no script defines a name again that a
library it sources (directly or through another) defines, and no two of
those libraries define the same name (in bash the later one wins, silently);
and every library a script sources is there (the harness moved: a path
of its old places is named). Prints each fault; exits 1 if there is any.
    one_definition.py CHECKOUT"""
import os
import re
import subprocess
import sys

root = os.path.abspath(sys.argv[1])
files = subprocess.run(["git", "-C", root, "ls-files", "*.sh"], capture_output=True, text=True,
                       check=True).stdout.split()
if not files:
    files = [os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root)
             for f in fs if f.endswith(".sh") and "/build" not in d]
definition = re.compile(r"^\s*([A-Za-z_][A-Za-z0-9_]*)\s*\(\)\s*\{", re.M)
source = re.compile(r"^\s*(?:\.|source)\s+(.+)$", re.M)

texts = {f: open(os.path.join(root, f), encoding="utf-8", errors="replace").read() for f in files}
defined = {f: set(definition.findall(t)) for f, t in texts.items()}


missing = set()


def sourced(f):
    out = []
    for line in source.findall(texts[f]):
        text = line.replace('"', "")
        marked = re.sub(r"\$\([^)]*\)|\$\{[^}]*\}|\$[A-Za-z_][A-Za-z0-9_]*", "\0", text)
        tail = re.split(r"[\s;&|]", marked.split("\0")[-1], maxsplit=1)[0]
        if not tail.endswith(".sh"):
            continue
        if re.match(r"\$(src|root)\b", text) or "\0" not in marked:
            path = tail.lstrip("/")  # from the top of the checkout
        elif re.match(r"(\$here\b|\$\(dirname \$0\)|\$\(dirname \$\{BASH_SOURCE\[0\]\}\))", text):
            path = os.path.join(os.path.dirname(f), tail.lstrip("/"))
        else:
            continue  # a path the script makes at run time
        full = os.path.realpath(os.path.join(root, path))
        path = os.path.relpath(full, root)
        if path in texts:
            out.append(path)
        elif not os.path.exists(full):
            missing.add((f, line.strip()))
    return out


def closure(f):
    seen, queue = [], sourced(f)
    while queue:
        g = queue.pop(0)
        if g in seen or g == f:
            continue
        seen.append(g)
        queue += sourced(g)
    return seen


faults = []
for f in files:
    libs = closure(f)
    where = {}
    for g in libs + [f]:
        for name in defined[g]:
            where.setdefault(name, []).append(g)
    for name, places in where.items():
        if len(places) > 1:
            faults.append((name, tuple(sorted(set(places)))))
for name, places in sorted(set(faults)):
    print(f"{name}: defined in {', '.join(places)}")
for f, line in sorted(missing):
    print(f"{f}: sources a file that is not there: {line}")
sys.exit(1 if faults or missing else 0)
