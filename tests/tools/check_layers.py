#!/usr/bin/env python3
"""Fails when a source file includes a folder above its own.

The order of the folders is read from docs/architecture.md (the line that
starts with "Order:"), so the rule is written in one place. A folder may
include itself and any folder after it in that order, never one before it.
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

for line in bad:
    print(line)
if bad:
    sys.exit(1)
print(f"layers ok: {' -> '.join(f for f in order if f in seen)}")
