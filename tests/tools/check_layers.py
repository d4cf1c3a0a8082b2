#!/usr/bin/env python3
"""Fails when a source file includes a folder above its own, or names a
control built by a folder above its own in a string literal.

The order of the folders is read from docs/architecture.md (the line that
starts with "Order:"), so the rule is written in one place. A folder may
include itself and any folder after it in that order, never one before it.

Controls are found by name at run time, which no include shows. A control's
builder is the folder whose control table declares it (a row that starts
with its kind and its name, a form.add or add_timer call, or a row of the
window's screen and picture tables). A folder below the builder must write
the name through core/control_names.h (names::map_box), never as "map_box";
each constant there must name a control some table declares. A literal
joined into a path (dir / "cg") is a folder name, not a control.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
doc = (root / "docs" / "architecture.md").read_text(encoding="utf-8")
m = re.search(r"^Order:\s*(.+)$", doc, re.M)
if not m:
    sys.exit("docs/architecture.md: no 'Order:' line")
order = [f.strip(" `") for f in m.group(1).split("→")]
rank = {f: i for i, f in enumerate(order)}

src = root / "src"
bad = []
seen = set()
for path in sorted(src.rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    folder = path.relative_to(src).parts[0]
    seen.add(folder)
    if folder not in rank:
        bad.append(f"{path.relative_to(root)}: folder '{folder}' is not in the order")
        continue
    for n, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        inc = re.match(r'\s*#\s*include\s+"([^/"]+)/', line)
        if not inc:
            continue
        to = inc.group(1)
        if to not in rank:
            bad.append(f"{path.relative_to(root)}:{n}: includes unknown folder '{to}'")
        elif rank[to] < rank[folder]:
            bad.append(f"{path.relative_to(root)}:{n}: {folder}/ includes {to}/, which is above it")

# --- control names ---

NAMES = "core/control_names.h"
declares = [
    re.compile(r'\{\s*(?:vcl::)?Kind::\w+,\s*"(\w+)"'),
    re.compile(r'form\.add\(\s*(?:vcl::)?Kind::\w+,\s*"(\w+)"'),
    re.compile(r'add_timer\("(\w+)"'),
]
window_tables = re.compile(r'^\s*\{"(\w+)", "', re.M)  # the window's screens and pictures
builder = {}
texts = {}
for path in sorted(src.rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    folder = path.relative_to(src).parts[0]
    if folder not in rank:
        continue
    text = path.read_text(encoding="utf-8")
    texts[path] = (folder, text)
    pats = declares + ([window_tables] if path.name == "main_window.cpp" else [])
    for pat in pats:
        for m in pat.finditer(text):
            name = m.group(1)
            if name not in builder or rank[folder] < rank[builder[name]]:
                builder[name] = folder

literal = re.compile(r'(?<![\w/])(?<!/ )"(\w+)"')
for path, (folder, text) in texts.items():
    rel = path.relative_to(root)
    for n, line in enumerate(text.splitlines(), 1):
        code = line.split("//", 1)[0]
        for m in literal.finditer(code):
            owner = builder.get(m.group(1))
            if owner and rank[owner] < rank[folder] and path.relative_to(src).as_posix() != NAMES:
                bad.append(
                    f'{rel}:{n}: {folder}/ names "{m.group(1)}", built by {owner}/: '
                    f"use names::{m.group(1)} from {NAMES}"
                )

names_h = src / NAMES
if names_h.exists():
    for n, line in enumerate(names_h.read_text(encoding="utf-8").splitlines(), 1):
        m = re.match(r'\s*inline constexpr const char\* (\w+) = "(\w*)";', line)
        if not m:
            continue
        if m.group(1) != m.group(2):
            bad.append(f"src/{NAMES}:{n}: names::{m.group(1)} holds \"{m.group(2)}\"")
        elif m.group(2) not in builder:
            bad.append(f"src/{NAMES}:{n}: no control table declares \"{m.group(2)}\"")

for line in bad:
    print(line)
if bad:
    sys.exit(1)
print(f"layers ok: {' -> '.join(f for f in order if f in seen)}; {len(builder)} control names")
