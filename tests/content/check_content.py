#!/usr/bin/env python3
"""Checks a built game folder against every fixed role of its content.

    python3 tests/content/check_content.py GAMEDIR

Exits 0 when all holds; otherwise prints one line per fault, naming the
file and the row, and exits 1. Standard library only.
"""

import os
import struct
import sys
import wave

TECHNIQUES = {
    1: "でこぴん", 2: "剣術", 3: "弓矢狼", 4: "機械", 5: "けもの",
    6: "スターソード", 7: "ビンタ", 8: "まじゅつ", 9: "占星術",
    10: "りゅうげんごまほう", 11: "猫しょうかん", 12: "Ｍ法", 13: "ようせい術",
    14: "ダンス", 20: "盗む", 21: "泣く", 22: "カード化", 23: "食べる",
    24: "星を見上げる", 30: "タマネギ剣", 31: "暗黒弓矢狼", 32: "シルヴィア剣",
    33: "ｳﾞｧﾝﾊﾟｲｱ･ﾌﾞﾗｯﾃﾞｨｰ", 34: "奥義ビンタ・キングダム", 35: "奥義ライジンでこぴん",
}

FIGURES = ["グーグー", "ビジョン", "ｼｭｰﾃｨﾝｸﾞ･ﾌﾗﾜｰ", "マクベス", "オクタビアン",
           "ハジメロボット", "イチゴ", "ハリー", "オクタビアン女王継承ver.", "ロラン"]

# (file, lines) of every table
TABLE_LINES = {"name.dat": 301, "e_job.dat": 100, "magic.dat": 513 * 4, "magic_n.dat": 99,
               "aiko.dat": 256, "item.dat": 769 * 4, "f.dat": 100, "open.dat": 256}

# Types that keep the item when it is used (emblems must never be lost).
KEEP_TYPES = {8, 23, 25, 34}


def picture_sizes():
    sizes = {"map.bmp": (200, 200), "f.bmp": (640, 64), "title.bmp": (541, 365),
             "jau.bmp": (140, 140), "jau2.bmp": (140, 140), "jau3.bmp": (140, 140),
             "ghost.bmp": (64, 64), "char-1.bmp": (64, 64), "pic_box.bmp": None}
    for j in range(-1, 34):
        sizes["unit%d.bmp" % j] = (64, 64)
    for n in range(2, 21):
        sizes["boss%d.bmp" % n] = (64, 64)
    for n in list(range(2, 9)) + [19, 20]:
        sizes["ex%d.bmp" % n] = (64, 64)
    for n in range(20, 26):
        sizes["pic%d.bmp" % n] = (133, 269)
    for n in range(4):
        sizes["pic%d.bmp" % n] = (153, 261)
    for n in range(26, 32):
        sizes["em%d.bmp" % n] = None
    for n in range(1, 8):
        sizes["hana%d.bmp" % n] = None
    return sizes


SOUNDS = {  # file: (shortest, longest) in seconds
    "1.wav": (0.02, 0.3), "on1.wav": (0.1, 1.5), "off1.wav": (0.1, 1.5),
    "walk.wav": (0.3, 3.0), "item.wav": (0.1, 1.5), "2.wav": (0.1, 1.5),
}
MUSIC = ["claping.mid", "rise4.mid"]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class Report:
    def __init__(self):
        self.faults = []

    def fault(self, where, text):
        self.faults.append("%s: %s" % (where, text))

    def check(self, cond, where, text):
        if not cond:
            self.fault(where, text)
        return cond


# ------------------------------------------------------------------ tables

def read_table(rep, game, name):
    path = os.path.join(game, "dat", name)
    try:
        data = read_bytes(path)
    except OSError as e:
        rep.fault("dat/" + name, "cannot be read (%s)" % e.strerror)
        return None
    if not data.endswith(b"\r\n"):
        rep.fault("dat/" + name, "the last line is not ended by CR LF")
    lines = data.split(b"\r\n")[:-1] if data.endswith(b"\r\n") else data.split(b"\r\n")
    out = []
    for i, raw in enumerate(lines):
        if b"\r" in raw or b"\n" in raw:
            rep.fault("dat/%s line %d" % (name, i + 1), "bare CR or LF (lines end in CR LF)")
        try:
            out.append(raw.decode("cp932"))
        except UnicodeDecodeError:
            rep.fault("dat/%s line %d" % (name, i + 1), "not valid cp932")
            out.append("")
    rep.check(len(out) == TABLE_LINES[name], "dat/" + name,
              "%d lines, the table reads %d" % (len(out), TABLE_LINES[name]))
    return out


def nbytes(text):
    return len(text.encode("cp932"))


def as_int(rep, where, text):
    try:
        return int(text.strip())
    except ValueError:
        rep.fault(where, "number expected, found %r" % text)
        return 0


def check_names(rep, rows):
    seen = {}
    for i, name in enumerate(rows[:301]):
        where = "dat/name.dat row %d" % i
        if rep.check(name != "", where, "empty name"):
            rep.check(nbytes(name) <= 10, where, "%r is %d bytes, more than 10" % (name, nbytes(name)))
            if name in seen:
                rep.fault(where, "%r already in row %d" % (name, seen[name]))
            seen[name] = i


def check_jobs(rep, rows):
    seen = {}
    for j in range(34):
        where = "dat/e_job.dat row %d" % j
        name = rows[j] if j < len(rows) else ""
        if rep.check(name != "", where, "kind %d has no name" % j):
            rep.check(nbytes(name) <= 14, where, "kind name %r longer than 14 bytes" % name)
            if name in seen:
                rep.fault(where, "%r already in row %d" % (name, seen[name]))
            seen[name] = j


def check_magic(rep, magic, names):
    if len(magic) < 513 * 4 or len(names) < 99:
        return
    for t in range(1, 100):
        where = "dat/magic_n.dat row %d" % t
        want = TECHNIQUES.get(t, "")
        if t in TECHNIQUES:
            rep.check(names[t - 1] == want, where, "technique %d is %r, the menu calls it %r"
                      % (t, names[t - 1], want))
    costs = {}
    for t in TECHNIQUES:
        base = (t - 1) * 10
        for level in range(10):
            k = base + level
            name = magic[4 * k]
            rep.check(name != "", "dat/magic.dat record %d" % k,
                      "technique %d level %d has no name" % (t, level + 1))
        where = "dat/magic.dat record %d" % base
        rep.check(magic[4 * base + 1] != "", where, "description empty (write \"0\" for none)")
        power = as_int(rep, where + " power", magic[4 * base + 2])
        rep.check(power >= 0, where, "negative base power")
        costs[t] = as_int(rep, where + " mp", magic[4 * base + 3])
        rep.check(costs[t] >= 0, where, "negative Mp cost")
    for k in range(513):
        for off, label in ((2, "power"), (3, "mp")):
            text = magic[4 * k + off]
            try:
                int(text.strip())
            except ValueError:
                rep.fault("dat/magic.dat record %d %s" % (k, label), "number expected, found %r" % text)
    rep.check(costs.get(1) == 0, "dat/magic.dat record 0", "でこぴん must cost no Mp")
    strong = [t for t in (12, 13, 32, 33) if costs.get(t, 0) > 5]
    rep.check(len(strong) == 4, "dat/magic.dat",
              "the strong techniques 12, 13, 32, 33 must cost more than a new hero's 5 Mp")


def check_aiko(rep, rows):
    empty = [i for i, r in enumerate(rows) if r == ""]
    rep.check(len(empty) <= 8, "dat/aiko.dat", "%d empty rows (rows %s); a few are allowed"
              % (len(empty), empty[:10]))
    rep.check(len(rows) >= 256 and rows[255] != "", "dat/aiko.dat row 255",
              "the strongest spirits need a name")


def check_opening(rep, rows):
    if "end" not in rows[1:256]:
        rep.fault("dat/open.dat", "no line \"end\" in rows 1..255")
        return
    end = rows.index("end", 1)
    story = rows[1:end]
    rep.check(20 <= len(story) <= 40, "dat/open.dat row %d" % end,
              "%d lines before \"end\", the opening wants 20..40" % len(story))
    for i, line in enumerate(story, 1):
        rep.check(nbytes(line) <= 60, "dat/open.dat row %d" % i,
                  "%d bytes, too wide for the scroll" % nbytes(line))


def check_figures(rep, rows):
    for k, want in enumerate(FIGURES):
        rep.check(k < len(rows) and rows[k] == want, "dat/f.dat row %d" % k,
                  "%r, the toy shop sells %r" % (rows[k] if k < len(rows) else None, want))


def read_items(rep, lines):
    items = []
    for i in range(769):
        name, about, type_, param = lines[4 * i:4 * i + 4]
        where = "dat/item.dat row %d" % i
        items.append((name, about, as_int(rep, where + " type", type_),
                      as_int(rep, where + " param", param)))
    return items


def hp_gain(type_, param):
    return {0: 10, 1: 20}.get(type_, 0) * param


def mp_gain(type_, param):
    return {2: 5, 3: 10}.get(type_, 0) * param


def check_items(rep, items):
    def where(i):
        return "dat/item.dat row %d" % i

    def named(i, want=None):
        name = items[i][0]
        if want is not None:
            return rep.check(name == want, where(i), "named %r, must be %r" % (name, want))
        return rep.check(name != "", where(i), "this row has a role and needs a name")

    seen = {}
    for i, (name, about, type_, param) in enumerate(items):
        if not name:
            continue
        if name in seen:
            rep.fault(where(i), "%r already in row %d (the list resolves lines by name)"
                      % (name, seen[name]))
        seen[name] = i
        rep.check(about != "", where(i), "%r has no description" % name)

    # the tool shop's four goods
    for i, want, hp, mp in ((0, "ｽﾃｨｯｸﾊﾟﾝ", 20, 0), (1, "ﾛﾝｸﾞ･ｽﾃｨｯｸﾊﾟﾝ", 30, 0),
                            (3, "バタースティックパン", 100, 0), (14, "スミレ草", 0, 10)):
        if named(i, want):
            _, _, type_, param = items[i]
            rep.check(hp_gain(type_, param) == hp and mp_gain(type_, param) == mp, where(i),
                      "%s must give Hp +%d / Mp +%d (type %d param %d gives Hp +%d / Mp +%d)"
                      % (want, hp, mp, type_, param, hp_gain(type_, param), mp_gain(type_, param)))

    # the findable pool and what the card exchange hands out
    pool = items[:256]
    for i in range(69):
        named(i)
    named_pool = [i for i in range(256) if pool[i][0] and pool[i][2] != 111]
    rep.check(len(named_pool) >= 150, "dat/item.dat rows 0..255",
              "only %d named non-card rows; the findable pool wants plenty" % len(named_pool))
    for i in range(256):
        rep.check(pool[i][2] != 111, where(i), "a card in the findable pool")
    types = {}
    for i in named_pool:
        types.setdefault(pool[i][2], []).append(pool[i][3])
    # 25, 30 and 33 belong to the pet's bond, the keepsake and GooGoo's gift
    for t in [t for t in range(36) if t not in (25, 30, 33)]:
        rep.check(t in types, "dat/item.dat rows 0..255", "no item of type %d" % t)
    rep.check(any(100 <= t <= 105 for t in types), "dat/item.dat rows 0..255", "no sword")
    rep.check(106 in types, "dat/item.dat rows 0..255", "no ソードマスター sword (type 106)")
    rep.check(77 in types.get(24, []), "dat/item.dat rows 0..255",
              "no music box with parameter 77")
    for t, params in ((34, range(7)), (32, range(4)), (35, range(5))):
        missing = [p for p in params if p not in types.get(t, [])]
        rep.check(not missing, "dat/item.dat rows 0..255",
                  "type %d lacks parameters %s" % (t, missing))

    # the ten battle figures
    for b in range(1, 11):
        i = 34 + b
        if named(i):
            rep.check(items[i][2] == 8, where(i), "figure %d must be type 8" % b)
    rep.check(all(items[i][2] != 25 for i in range(256)), "dat/item.dat rows 0..255",
              "a pet's bond (type 25) in the findable pool")
    rep.check(all(items[i][2] != 8 for i in range(769) if not 35 <= i <= 44),
              "dat/item.dat", "type 8 outside the figure rows 35..44")

    # the cards
    card_params = set()
    for j in range(35):
        i = 256 + j
        if named(i):
            rep.check(items[i][2] == 111, where(i), "the card of kind %d must be type 111" % j)
            p = items[i][3]
            rep.check(0 <= p <= 33, where(i), "card effect %d outside 0..33" % p)
            card_params.add(p)
            if p in (26, 32, 33):
                rep.check(j >= 20, where(i), "rare card effect %d on the weak kind %d" % (p, j))
    missing = sorted(set(range(34)) - card_params)
    rep.check(not missing, "dat/item.dat rows 256..290", "card effects never given: %s" % missing)
    rep.check(all(items[i][2] != 111 for i in range(769) if not 256 <= i <= 290),
              "dat/item.dat", "type 111 outside the card rows 256..290")

    for i in range(291, 300):
        if named(i):
            rep.check(items[i][2] in KEEP_TYPES, where(i),
                      "an emblem must keep its item when used (type %d consumes it)" % items[i][2])
    if named(300):
        rep.check(items[300][2] == 25, where(300), "the pet's bond must be type 25")
    for i in range(301, 305):
        named(i)
    if named(305, "グーグーの宝物"):
        rep.check(items[305][2] not in (8, 111) and items[305][2] < 100, where(305),
                  "グーグーの宝物 needs an ordinary item type")
    for i, want in ((306, "宝石・グーグーの願い"), (307, "宝石・君と共に"),
                    (308, "宝石・エリスグリーン"), (309, "宝石・アマンディーヌ")):
        named(i, want)
    for i in list(range(310, 319)) + [400, 401]:
        named(i)
    if named(319, "ヂャウの形見"):
        rep.check(items[319][2] == 30, where(319), "ヂャウの形見 must be type 30")

    rare = [i for i in range(512, 768) if items[i][0]]
    rep.check(len(rare) >= 64, "dat/item.dat rows 512..767",
              "only %d named rows; the rare pool wants plenty" % len(rare))


# ------------------------------------------------------------------ pictures

def check_bmp(rep, path, name, size):
    where = "cg/" + name
    try:
        data = read_bytes(path)
    except OSError:
        rep.fault(where, "missing")
        return
    if not rep.check(len(data) >= 54 and data[:2] == b"BM", where, "not a BMP"):
        return
    file_size, offset = struct.unpack_from("<I4xI", data, 2)
    hsize, w, h, planes, bpp, comp = struct.unpack_from("<IiiHHI", data, 14)
    rep.check(file_size == len(data), where, "size field %d, file %d bytes" % (file_size, len(data)))
    rep.check(hsize >= 40 and planes == 1, where, "unexpected header")
    rep.check(bpp == 24, where, "%d bits a pixel, must be 24" % bpp)
    rep.check(comp == 0, where, "compressed (compression %d)" % comp)
    if size is not None:
        rep.check((w, abs(h)) == size, where, "%d x %d, must be %d x %d" % (w, abs(h), size[0], size[1]))
    else:
        rep.check(8 <= w <= 400 and 8 <= abs(h) <= 400, where, "odd size %d x %d" % (w, abs(h)))
    stride = (w * 3 + 3) & ~3
    rep.check(offset + stride * abs(h) <= len(data), where, "pixel data shorter than the picture")


# ------------------------------------------------------------------ sounds

def check_wav(rep, path, name, limits):
    where = "dat/" + name
    try:
        w = wave.open(path, "rb")
    except (OSError, wave.Error, EOFError) as e:
        rep.fault(where, "not a readable wave (%s)" % e)
        return
    with w:
        rate, width, channels, frames = w.getframerate(), w.getsampwidth(), w.getnchannels(), w.getnframes()
        raw = w.readframes(frames)
    rep.check(rate in (22050, 44100), where, "%d Hz, must be 22050 or 44100" % rate)
    if not rep.check(width == 2, where, "%d-byte samples, must be 16-bit" % width):
        return
    samples = struct.unpack("<%dh" % (len(raw) // 2), raw)
    if not rep.check(len(samples) > 0, where, "empty"):
        return
    seconds = frames / rate
    lo, hi = limits
    rep.check(lo <= seconds <= hi, where, "%.3f s long, expected %.2f..%.2f s" % (seconds, lo, hi))
    peak = max(abs(s) for s in samples)
    rep.check(peak < 0.95 * 32768, where, "peak %.1f%% of full scale, too loud" % (peak / 327.68))
    rep.check(peak > 0.05 * 32768, where, "peak %.1f%% of full scale, nearly silent" % (peak / 327.68))
    rep.check(not any(s in (32767, -32768) for s in samples), where, "clipped samples")
    edge = max(1, int(rate * 0.002)) * channels
    ends = samples[:channels] + samples[-channels:]
    rep.check(all(abs(s) <= 0.01 * 32768 for s in ends), where,
              "does not start and end near silence (click)")
    head, tail = samples[:edge], samples[-edge:]
    rep.check(max(abs(s) for s in head + tail) < 0.25 * 32768, where,
              "loud within 2 ms of an end (click)")


# ------------------------------------------------------------------ music

def midi_seconds(data):
    """Parses a standard MIDI file; returns (seconds, problems)."""
    problems = []
    if data[:4] != b"MThd":
        return 0, ["no MThd header"]
    hlen, fmt, ntracks, division = struct.unpack_from(">IHHH", data, 4)
    if division & 0x8000:
        return 0, ["SMPTE timing is not expected"]
    pos = 8 + hlen
    tempo_map = []   # (tick, microseconds a quarter)
    ends = []
    programs = 0
    for t in range(ntracks):
        if data[pos:pos + 4] != b"MTrk":
            problems.append("track %d: no MTrk" % t)
            return 0, problems
        length = struct.unpack_from(">I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            problems.append("track %d: shorter than its length field" % t)
            return 0, problems
        pos += 8 + length
        i, tick, status, ended = 0, 0, None, False
        sounding = {}
        while i < len(body):
            delta = 0
            while True:
                b = body[i]
                i += 1
                delta = (delta << 7) | (b & 0x7F)
                if not b & 0x80:
                    break
            tick += delta
            b = body[i]
            if b == 0xFF:
                kind, n = body[i + 1], body[i + 2]
                if kind == 0x51:
                    tempo_map.append((tick, int.from_bytes(body[i + 3:i + 6], "big")))
                if kind == 0x2F:
                    ended = True
                    ends.append(tick)
                i += 3 + n
                if ended and i != len(body):
                    problems.append("track %d: events after the end of track" % t)
                    break
                continue
            if b in (0xF0, 0xF7):
                j = i + 1
                n = 0
                while True:
                    c = body[j]
                    j += 1
                    n = (n << 7) | (c & 0x7F)
                    if not c & 0x80:
                        break
                i = j + n
                continue
            if b & 0x80:
                status = b
                i += 1
            elif status is None:
                problems.append("track %d: running status without a status" % t)
                break
            kind = status & 0xF0
            size = 1 if kind in (0xC0, 0xD0) else 2
            args = body[i:i + size]
            i += size
            if kind == 0xC0:
                programs += 1
            key = (status & 0x0F, args[0] if args else 0)
            if kind == 0x90 and args[1] > 0:
                sounding[key] = sounding.get(key, 0) + 1
            elif kind == 0x80 or (kind == 0x90 and args[1] == 0):
                sounding[key] = sounding.get(key, 0) - 1
        if not ended:
            problems.append("track %d: no end-of-track event" % t)
        hanging = [k for k, v in sounding.items() if v != 0]
        if hanging:
            problems.append("track %d: notes left sounding at the end: %s" % (t, hanging[:5]))
    if programs == 0:
        problems.append("no program change: General MIDI instruments are never chosen")
    end = max(ends) if ends else 0
    tempo_map.sort()
    seconds, last_tick, tempo = 0.0, 0, 500000
    for tick, value in tempo_map:
        if tick > end:
            break
        seconds += (tick - last_tick) * tempo / division / 1e6
        last_tick, tempo = tick, value
    seconds += (end - last_tick) * tempo / division / 1e6
    return seconds, problems


def check_midi(rep, path, name):
    where = "dat/" + name
    try:
        data = read_bytes(path)
    except OSError:
        rep.fault(where, "missing")
        return
    try:
        seconds, problems = midi_seconds(data)
    except (IndexError, struct.error):
        rep.fault(where, "malformed: runs past the end of a chunk")
        return
    for p in problems:
        rep.fault(where, p)
    rep.check(40 <= seconds <= 90, where, "%.1f s long, must be 40..90 s" % seconds)


# ------------------------------------------------------------------ main

def check_game(game):
    rep = Report()
    tabs = {name: read_table(rep, game, name) for name in TABLE_LINES}
    if tabs["name.dat"] is not None:
        check_names(rep, tabs["name.dat"])
    if tabs["e_job.dat"] is not None:
        check_jobs(rep, tabs["e_job.dat"])
    if tabs["magic.dat"] is not None and tabs["magic_n.dat"] is not None:
        check_magic(rep, tabs["magic.dat"], tabs["magic_n.dat"])
    if tabs["aiko.dat"] is not None:
        check_aiko(rep, tabs["aiko.dat"])
    if tabs["open.dat"] is not None:
        check_opening(rep, tabs["open.dat"])
    if tabs["f.dat"] is not None:
        check_figures(rep, tabs["f.dat"])
    if tabs["item.dat"] is not None and len(tabs["item.dat"]) >= 769 * 4:
        check_items(rep, read_items(rep, tabs["item.dat"]))
    for name, size in sorted(picture_sizes().items()):
        check_bmp(rep, os.path.join(game, "cg", name), name, size)
    for name, limits in sorted(SOUNDS.items()):
        check_wav(rep, os.path.join(game, "dat", name), name, limits)
    for name in MUSIC:
        check_midi(rep, os.path.join(game, "dat", name), name)
    return rep.faults


def main(argv):
    if len(argv) != 2:
        print("usage: check_content.py GAMEDIR", file=sys.stderr)
        return 2
    faults = check_game(argv[1])
    for f in faults:
        print(f)
    if faults:
        print("check_content: %d fault(s) in %s" % (len(faults), argv[1]))
        return 1
    print("check_content: all content roles hold in %s" % argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
