#!/usr/bin/env python3
"""Runs check_layers.py on small trees: what it must pass and what it must fail."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).with_name("check_layers.py")
ARCH = "Order: app → town → ui → core\n"
BUILDER = {  # the same in every tree: the town builds yado_b, the window map_box
    "src/app/main_window.cpp": 'constexpr BoxDef screens[] = {\n    {"map_box", "MAP", 0, 0, 1, 1, false},\n};\n',
    "src/town/shops.cpp": '#include "ui/layout.h"\nconstexpr ControlRow rows[] = {\n'
    '    {Kind::Button, "yado_b", "shop_box", {0, 0, 1, 1}, "", {}},\n};\n'
    'void f(Game& g) { g.c("yado_b").visible = true; }\n',
    "src/core/game.h": 'auto cg_path() { return dir / "cg"; }\n',
}
CASES = [
    # name, extra files, fails, text the report must hold
    ("names through the header", {
        "src/ui/panel.cpp": '#include "core/control_names.h"\nauto* b = find(g, names::yado_b);\n',
        "src/core/control_names.h": 'inline constexpr const char* yado_b = "yado_b";\n'}, False, "layers ok"),
    ("a literal below its builder", {
        "src/ui/panel.cpp": 'void f(Game& g) {\n  auto* b = find(g, "yado_b");\n}\n'}, True,
     'src/ui/panel.cpp:2: ui/ names "yado_b", built by town/'),
    ("a window screen named in a list below", {
        "src/town/home.cpp": 'for (const char* b : {"x", "map_box"}) show(g, b);\n'}, True,
     'src/town/home.cpp:1: town/ names "map_box", built by app/'),
    ("a name in a comment only", {
        "src/ui/panel.cpp": '// shows "yado_b" once the stars allow\n'}, False, "layers ok"),
    ("a constant no table declares", {
        "src/core/control_names.h": 'inline constexpr const char* gone_b = "gone_b";\n'}, True,
     'no control table declares "gone_b"'),
    ("a constant spelt apart from its value", {
        "src/core/control_names.h": 'inline constexpr const char* yado_b = "map_box";\n'}, True,
     'names::yado_b holds "map_box"'),
    ("an include above", {"src/ui/panel.cpp": '#include "town/shops.h"\n'}, True,
     "ui/ includes town/, which is above it"),
]

failed = 0
for name, files, fails, want in CASES:
    with tempfile.TemporaryDirectory() as d:
        root = pathlib.Path(d)
        for rel, text in {"docs/architecture.md": ARCH, **BUILDER, **files}.items():
            (root / rel).parent.mkdir(parents=True, exist_ok=True)
            (root / rel).write_text(text, encoding="utf-8")
        r = subprocess.run([sys.executable, str(CHECK), d], capture_output=True, text=True)
        ok = (r.returncode != 0) == fails and want in r.stdout
        if not ok:
            failed += 1
            print(f"FAIL {name}: exit {r.returncode}\n{r.stdout}{r.stderr}")
sys.exit(1 if failed else print(f"check_layers: {len(CASES)} trees ok"))
