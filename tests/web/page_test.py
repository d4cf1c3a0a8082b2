#!/usr/bin/env python3
"""The page in a real browser: builds build-web/page/ (scripts/web.sh,
cached), serves it, and drives Debian's Chromium headless over its
DevTools protocol. The start screen is compared with the native game's
picture; a new game is played with the mouse to its first battle and
closed (the save goes to the browser's IndexedDB); the page is reloaded
and the saved game continued. The save exported by the page's button is
continued by the native game, and a save the native game wrote, imported
through the page's file box, is continued in the page. Exits 77 (skipped) without the web build's
tools (scripts/deps.sh web installs them).

    tests/web/page_test.py --script build/game/seirei-script --golden tests/golden [--bench FILE]
"""

import argparse
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import cdp  # noqa: E402

PAGE = os.path.join(ROOT, "build-web", "page")


def run_script(script, lines):
    """The native game's output lines for a scenario."""
    out = subprocess.run([script, "-"], input="\n".join(lines) + "\n", capture_output=True, text=True,
                         env=dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy"))
    if out.returncode != 0:
        raise AssertionError("seirei-script failed: %s %s" % (out.stdout[-2000:], out.stderr[-2000:]))
    return out.stdout.splitlines()


def native_game(script, into):
    """A copy of the native game's folder (tables and pictures, no save) for `game DIR`."""
    for sub in ("dat", "cg"):
        shutil.copytree(os.path.join(os.path.dirname(script), sub), os.path.join(into, sub),
                        ignore=shutil.ignore_patterns("my.dat"))
    return into


def controls(script, lines):
    """Where each showing control is after the scenario, from the native game."""
    found = {}
    for line in run_script(script, lines + ["controls"]):
        rects = re.findall(r"(-?\d+),(-?\d+) (\d+)×(\d+)", line)
        if rects and "(under" not in line:
            x, y, w, h = map(int, rects[-1])
            found[line.split()[0]] = (x + w // 2, y + h // 2)
    return found


def png_rgb(data):
    """Width, height and RGB rows of an 8-bit RGB or RGBA PNG, without filters beyond the five."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, w, h, kind = 8, b"", 0, 0, 0
    while pos < len(data):
        n = int.from_bytes(data[pos:pos + 4], "big")
        tag, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        if tag == b"IHDR":
            w, h, depth, kind = int.from_bytes(body[:4], "big"), int.from_bytes(body[4:8], "big"), body[8], body[9]
            assert depth == 8 and kind in (2, 6), "PNG kind %d/%d" % (depth, kind)
        elif tag == b"IDAT":
            idat += body
        pos += n + 12
    bpp = 3 if kind == 2 else 4
    raw, stride, rows, prev = zlib.decompress(idat), w * bpp, [], bytearray(w * bpp)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line[i] for i in range(stride) if i % bpp < 3))
        prev = line
    return w, h, rows


class Game:
    def __init__(self, browser):
        self.b = browser

    def settle(self, quiet_ms=400, timeout=60):
        self.b.wait_for("Module.seirei.settled(%d)" % quiet_ms, timeout, "the game to wait for input")

    def click(self, at):
        r = self.b.eval("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
                        " return [r.left, r.top, r.width / 709]; })()")
        x, y = r[0] + (at[0] + 0.5) * r[2], r[1] + (at[1] + 0.5) * r[2]
        self.b.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
        self.b.call("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="left", clickCount=1)
        self.b.call("Input.dispatchMouseEvent", type="mouseReleased", x=x, y=y, button="left", clickCount=1)
        self.settle()

    def key(self, key, code, vk, settle=True):
        for kind in ("keyDown", "keyUp"):
            self.b.call("Input.dispatchKeyEvent", type=kind, key=key, code=code, windowsVirtualKeyCode=vk)
        if settle:
            self.settle()

    def console_since(self, n):
        return self.b.console[n:]


def reloaded(b, timeout=60):
    """Waits for the page the page itself reloaded to reach the start screen."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            if b.eval("!window.seireiBefore && typeof Module !== 'undefined' && !!Module.seirei"
                      " && Module.seirei.state === 'running' && Module.seirei.settled(0)"):
                return
        except RuntimeError:  # the old page's context went away under the evaluation
            pass
        time.sleep(0.05)
    raise TimeoutError("waited %gs for the page to reload" % timeout)


def load(b, server, timeout=60):
    start = time.time()
    b.call("Page.navigate", url=server.url("index.html?texthook"))
    b.wait_for("typeof Module !== 'undefined' && !!Module.seirei && Module.seirei.state === 'running'"
               " && Module.seirei.settled(0)", timeout, "the start screen")
    return time.time() - start


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--script", required=True, help="the native seirei-script")
    ap.add_argument("--golden", required=True, help="tests/golden, for the start screen")
    ap.add_argument("--bench", help="write the figures measured here to this JSON file")
    ap.add_argument("--no-build", action="store_true", help="use build-web/page/ as it is")
    args = ap.parse_args()
    if subprocess.run([os.path.join(ROOT, "scripts", "web.sh"), "--check"]).returncode != 0 \
            or not cdp.find_chromium():
        print("web_page: skipped, the web build's tools are not installed (scripts/deps.sh web)")
        return 77
    if not args.no_build:
        r = subprocess.run([os.path.join(ROOT, "scripts", "web.sh")], capture_output=True, text=True)
        if r.returncode != 0:
            print(r.stdout[-4000:], r.stderr[-4000:])
            return 1

    start_at = controls(args.script, [])
    name_at = controls(args.script, ["answer yes", "click Button1"])
    map_at = controls(args.script, ["answer yes", "click Button1", "type name_e ミオ", "answer yes",
                                    "click Button63"])
    walk_at = controls(args.script, ["answer yes", "click Button1", "type name_e ミオ", "answer yes",
                                     "click Button63", "click map2"])

    scratch = tempfile.mkdtemp(prefix="seirei-page-test-")
    server = cdp.Server(PAGE)
    b = cdp.Browser()
    g = Game(b)

    def continue_saved(name):
        """コンティニュー on the start screen, then into the first dungeon, as `name`."""
        g.settle()
        g.click(start_at["Button39"])
        seen = len(b.console)
        g.click(map_at["map2"])
        assert any(name + "はダンジョン" in line for line in b.console[seen:]), b.console[seen:]
        errors = [l for l in b.console if l.startswith("EXCEPTION") or "error" in l.lower()]
        assert not errors, errors

    figures = {}
    try:
        figures["load_to_start_s"] = load(b, server)
        print("start screen after %.2f s" % figures["load_to_start_s"])

        # The start screen against the native game's picture of it.
        url = b.eval("document.getElementById('screen').toDataURL('image/png')")
        w, h, web = png_rgb(base64.b64decode(url.split(",", 1)[1]))
        gw, gh, native = png_rgb(open(os.path.join(args.golden, "start_screen.png"), "rb").read())
        assert w == 709 and h == 380 and gw == 709, (w, h, gw)
        differ, worst = 0, 0
        for y in range(h):
            row_web, row_native = web[y], native[y]
            if row_web == row_native:
                continue
            for x in range(w):
                d = max(abs(a - b) for a, b in zip(row_web[3 * x:3 * x + 3], row_native[3 * x:3 * x + 3]))
                differ += d > 0
                worst = max(worst, d)
        figures["start_screen_pixels_differing"] = differ
        figures["start_screen_worst_difference"] = worst
        print("start screen: %d of %d pixels differ from the native picture, by %d levels at most"
              % (differ, w * h, worst))
        # The glyphs are placed as on Linux (HarfBuzz on both) and blended as
        # there (SDL2's x86 rounding, web/sdl2-blend-as-x86.patch); a handful
        # of edge pixels still round one level apart. A glyph or a control
        # out of place differs by far more, and in far more pixels.
        assert worst <= 1, "the start screen differs from the native picture by %d levels" % worst
        assert differ <= 100, "the start screen differs from the native picture in %d pixels" % differ

        # A new game with the mouse, to the first battle.
        g.settle()
        g.click(start_at["Button1"])
        g.key("y", "KeyY", 89)  # 本当に初期化しますか？
        g.click(name_at["name_e"])
        b.call("Input.insertText", text="ミオ")  # as the input method commits it
        g.settle()
        g.click(name_at["Button63"])
        g.key("y", "KeyY", 89)  # 「ミオ」：いいですか？
        seen = len(b.console)
        g.click(map_at["map2"])
        assert any("ミオはダンジョン" in line for line in b.console[seen:]), b.console[seen:]
        for _ in range(60):
            if any("が現れた" in line for line in b.console[seen:]):
                break
            g.click(walk_at["Button27"])
        else:
            raise AssertionError("no battle in 60 steps: %s" % b.console[-10:])
        print("first battle:", [l for l in b.console[seen:] if "が現れた" in l][0])

        # Closing saves; the save is kept in IndexedDB.
        g.settle()
        b.eval("document.getElementById('close').click()")
        g.settle()
        g.key("Enter", "Enter", 13, settle=False)  # ＡＵＴＯセーブ完了: the game ends
        b.wait_for("Module.seirei.state === 'closed' && Module.seirei.saved >= 1", 30, "the save")
        saved = b.eval("Array.from(Module.seirei.exportSave())")
        assert saved, "no save after closing"

        # Export my.dat downloads the save; the native game continues it.
        downloads = os.path.join(scratch, "downloads")
        os.mkdir(downloads)
        b.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
        b.eval("document.getElementById('export').click()")
        exported_file = os.path.join(downloads, "my.dat")  # Chromium renames it there once complete
        deadline = time.time() + 30
        while not os.path.exists(exported_file):
            assert time.time() < deadline, "Export my.dat downloaded nothing: %s" % os.listdir(downloads)
            time.sleep(0.05)
        exported = open(exported_file, "rb").read()
        assert list(exported) == saved, "the exported file is not the save kept in the browser"
        native = native_game(args.script, os.path.join(scratch, "native-continues"))
        shutil.copy(exported_file, os.path.join(native, "dat", "my.dat"))
        out = run_script(args.script, ["game " + native, "click Button39", "click map2", "dump"])
        assert any("ミオはダンジョン" in line for line in out), out[-10:]
        assert json.loads(out[-1].split("dump: ", 1)[1])["my"]["name"] == "ミオ", out[-1][:200]
        print("the native game continued the exported save")

        # Reloaded, the page finds the save and the game continues it.
        load(b, server)
        assert b.eval("Array.from(Module.seirei.exportSave() || [])") == saved, "the save did not persist"
        continue_saved("ミオ")
        print("continued the saved game")

        # Import my.dat: a save the native game wrote replaces the page's;
        # the page reloads and continues it.
        native = native_game(args.script, os.path.join(scratch, "native-writes"))
        run_script(args.script, ["game " + native, "answer yes", "click Button1", "type name_e ユキ",
                                 "answer yes", "click Button63", "set my.money 4321", "close"])
        native_save = os.path.join(native, "dat", "my.dat")
        assert os.path.exists(native_save), "the native game wrote no save"
        b.eval("window.seireiBefore = true")
        root = b.call("DOM.getDocument")["root"]["nodeId"]
        box = b.call("DOM.querySelector", nodeId=root, selector="#import")["nodeId"]
        # The page's confirm box opens inside the command: its answer comes after the box's.
        b.send("DOM.setFileInputFiles", files=[native_save], nodeId=box)
        dialog = b.wait_event("Page.javascriptDialogOpening")
        assert dialog["type"] == "confirm" and "my.dat" in dialog["message"], dialog
        b.call("Page.handleJavaScriptDialog", accept=True)
        reloaded(b)
        kept = b.eval("Array.from(Module.seirei.exportSave() || [])")
        assert kept == list(open(native_save, "rb").read()), "the imported save is not the one kept"
        continue_saved("ユキ")
        print("the page continued the imported native save")

        if args.bench:
            figures.update(measure_idle(b, server))
            with open(args.bench, "w") as f:
                json.dump(figures, f, indent=2)
    finally:
        b.close()
        server.close()
        shutil.rmtree(scratch, ignore_errors=True)
    print("web_page: passed")
    return 0


def measure_idle(b, server):
    """CPU used by the browser's processes over 10 s: the idle start screen against a blank page."""
    def cpu_of_tree(seconds):
        def total():
            parent, ticks = {}, {}
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    f = open("/proc/%s/stat" % pid).read().rsplit(")", 1)[1].split()
                except OSError:
                    continue
                parent[int(pid)] = int(f[1])
                ticks[int(pid)] = int(f[11]) + int(f[12])
            def ours(pid):
                while pid > 1:
                    if pid == b.proc.pid:
                        return True
                    pid = parent.get(pid, 0)
                return False
            return sum(t for pid, t in ticks.items() if ours(pid)) / os.sysconf("SC_CLK_TCK")
        t0 = total()
        time.sleep(seconds)
        return (total() - t0) / seconds
    b.call("Page.navigate", url="about:blank")
    time.sleep(2)
    blank = cpu_of_tree(10)
    load(b, server)
    time.sleep(2)
    idle = cpu_of_tree(10)
    return {"idle_cpu_blank_page": round(blank, 4), "idle_cpu_start_screen": round(idle, 4)}


if __name__ == "__main__":
    sys.exit(main())
