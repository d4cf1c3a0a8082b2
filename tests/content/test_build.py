"""Build tests: the game folder the content build writes, and the check
that guards it, run on real builds in temporary folders."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
BUILD = os.path.join(ROOT, "tools", "build_content.py")
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools"))

import check_content  # noqa: E402
import music          # noqa: E402
import pixelart       # noqa: E402


def build(out):
    subprocess.run([sys.executable, BUILD, "--out", out, "-q"], check=True)


def snapshot(root):
    files = {}
    for base, _, names in os.walk(root):
        for n in names:
            path = os.path.join(base, n)
            with open(path, "rb") as f:
                files[os.path.relpath(path, root)] = (f.read(), os.stat(path).st_mtime_ns)
    return files


class BuildTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="seirei-content-")
        cls.game = os.path.join(cls.tmp, "game")
        os.makedirs(os.path.join(cls.game, "dat"))
        cls.save = b"saved hero\r\n" * 3
        with open(os.path.join(cls.game, "dat", "my.dat"), "wb") as f:
            f.write(cls.save)
        build(cls.game)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_built_folder_passes_the_check(self):
        self.assertEqual(check_content.check_game(self.game), [])

    def test_save_is_never_touched_and_rebuild_changes_nothing(self):
        before = snapshot(self.game)
        build(self.game)
        after = snapshot(self.game)
        self.assertEqual(before, after)   # same bytes and same times: nothing rewritten
        with open(os.path.join(self.game, "dat", "my.dat"), "rb") as f:
            self.assertEqual(f.read(), self.save)
        self.assertFalse([p for p in after if p.endswith(".tmp-build")])

    def test_same_sources_give_same_bytes(self):
        other = os.path.join(self.tmp, "other")
        build(other)
        mine = {k: v[0] for k, v in snapshot(self.game).items() if k != os.path.join("dat", "my.dat")}
        theirs = {k: v[0] for k, v in snapshot(other).items()}
        self.assertEqual(mine, theirs)
        self.assertFalse(os.path.exists(os.path.join(other, "dat", "my.dat")))

    def test_changed_output_is_rewritten(self):
        path = os.path.join(self.game, "dat", "name.dat")
        with open(path, "rb") as f:
            good = f.read()
        with open(path, "wb") as f:
            f.write(b"broken\r\n")
        build(self.game)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), good)


class CheckCatchesFaults(unittest.TestCase):
    """Each case spoils one thing in a copy of a good build; the check must
    name the file and the row."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="seirei-check-")
        cls.good = os.path.join(cls.tmp, "good")
        build(cls.good)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def spoiled(self, name, change):
        game = os.path.join(self.tmp, name)
        if os.path.exists(game):
            shutil.rmtree(game)
        shutil.copytree(self.good, game)
        change(game)
        return check_content.check_game(game)

    @staticmethod
    def edit_lines(game, table, edit):
        path = os.path.join(game, "dat", table)
        with open(path, "rb") as f:
            lines = f.read().decode("cp932").split("\r\n")[:-1]
        edit(lines)
        with open(path, "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode("cp932"))

    def assert_fault(self, faults, *words):
        self.assertTrue(any(all(w in f for w in words) for f in faults),
                        "no fault mentioning %s in %s" % (words, faults))

    def test_table_faults(self):
        def set_line(table, index, value):
            def edit(lines):
                lines[index] = value
            return lambda g: self.edit_lines(g, table, edit)

        def item_field(row, field, value):
            return set_line("item.dat", 4 * row + field, value)

        cases = [
            ("long name", set_line("name.dat", 7, "ながすぎるなまえ"), ("name.dat row 7", "bytes")),
            ("twin name", set_line("name.dat", 9, self.line("name.dat", 8)), ("name.dat row 9",)),
            ("no end", lambda g: self.edit_lines(
                g, "open.dat", lambda ls: ls.__setitem__(ls.index("end"), "")), ("open.dat", "end")),
            ("short table", lambda g: self.edit_lines(g, "aiko.dat", lambda ls: ls.pop()),
             ("aiko.dat", "255 lines")),
            ("shop bread", item_field(3, 3, "5"), ("item.dat row 3", "Hp +100")),
            ("shop name", item_field(0, 0, "スティックパン"), ("item.dat row 0", "ｽﾃｨｯｸﾊﾟﾝ")),
            ("figure type", item_field(37, 2, "0"), ("item.dat row 37", "type 8")),
            ("card type", item_field(270, 2, "17"), ("item.dat row 270", "type 111")),
            ("lost emblem", item_field(295, 2, "17"), ("item.dat row 295", "keep")),
            ("gem name", item_field(308, 0, "宝石"), ("item.dat row 308", "エリスグリーン")),
            ("keepsake", item_field(319, 2, "17"), ("item.dat row 319", "type 30")),
            ("twin item", item_field(2, 0, self.line("item.dat", 4 * 5)), ("item.dat row 5",)),
            ("bad number", item_field(10, 3, "12x"), ("item.dat row 10 param",)),
            ("menu name", set_line("magic_n.dat", 0, "デコピン"), ("magic_n.dat row 1",)),
            ("figure shop", set_line("f.dat", 8, "オクタビアン女王"), ("f.dat row 8",)),
        ]
        for label, change, words in cases:
            with self.subTest(label):
                self.assert_fault(self.spoiled(label.replace(" ", "_"), change), *words)

    def line(self, table, index):
        with open(os.path.join(self.good, "dat", table), "rb") as f:
            return f.read().decode("cp932").split("\r\n")[index]

    def test_line_ends(self):
        def lf_only(game):
            path = os.path.join(game, "dat", "e_job.dat")
            with open(path, "rb") as f:
                data = f.read()
            with open(path, "wb") as f:
                f.write(data.replace(b"\r\n", b"\n"))
        self.assert_fault(self.spoiled("lf", lf_only), "e_job.dat")

    def test_picture_faults(self):
        def resize(game):
            canvas = pixelart.Canvas(60, 64)
            with open(os.path.join(game, "cg", "unit5.bmp"), "wb") as f:
                f.write(pixelart.bmp_bytes(canvas))

        def depth(game):
            path = os.path.join(game, "cg", "jau2.bmp")
            with open(path, "rb") as f:
                data = bytearray(f.read())
            struct.pack_into("<H", data, 28, 32)
            with open(path, "wb") as f:
                f.write(bytes(data))

        cases = [("missing", lambda g: os.remove(os.path.join(g, "cg", "boss13.bmp")),
                  ("cg/boss13.bmp", "missing")),
                 ("size", resize, ("cg/unit5.bmp", "60 x 64")),
                 ("depth", depth, ("cg/jau2.bmp", "24"))]
        for label, change, words in cases:
            with self.subTest(label):
                self.assert_fault(self.spoiled("pic_" + label, change), *words)

    def test_sound_faults(self):
        import wave

        def write(game, name, samples, rate=22050):
            with wave.open(os.path.join(game, "dat", name), "wb") as w:
                w.setnchannels(1)
                w.setsampwidth(2)
                w.setframerate(rate)
                w.writeframes(struct.pack("<%dh" % len(samples), *samples))

        tone = [int(20000 * ((i // 20) % 2 * 2 - 1)) for i in range(4000)]
        cases = [("clipped", lambda g: write(g, "on1.wav", [0] + [32767] * 3000 + [0]), ("on1.wav", "clipped")),
                 ("click", lambda g: write(g, "off1.wav", tone), ("off1.wav", "click")),
                 ("rate", lambda g: write(g, "2.wav", [0] * 4000, 8000), ("2.wav", "Hz"))]
        for label, change, words in cases:
            with self.subTest(label):
                self.assert_fault(self.spoiled("wav_" + label, change), *words)

    def test_music_faults(self):
        def piece(bars):
            return {"tempo": 120, "meter": "4/4", "title": "t",
                    "tracks": [{"name": "a", "channel": 1, "program": 0, "volume": None,
                                "velocity": 80, "bars": [(["c4:8"], "test")] * bars}]}

        def short(game):
            with open(os.path.join(game, "dat", "rise4.mid"), "wb") as f:
                f.write(music.midi_bytes(piece(10)))   # 20 s

        def cut(game):
            path = os.path.join(game, "dat", "claping.mid")
            with open(path, "rb") as f:
                data = f.read()
            with open(path, "wb") as f:
                f.write(data[:len(data) // 2])

        self.assert_fault(self.spoiled("mid_short", short), "rise4.mid", "40..90")
        self.assert_fault(self.spoiled("mid_cut", cut), "claping.mid")
        seconds, problems = check_content.midi_seconds(music.midi_bytes(piece(30)))
        self.assertEqual(problems, [])
        self.assertAlmostEqual(seconds, 60.0, places=3)


if __name__ == "__main__":
    unittest.main()
