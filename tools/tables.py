"""The eight text tables of the game folder, built from content/tables.

Every output file is cp932 text, one value a line, each line ended by CR LF,
with the exact number of rows the game reads.
"""

import os

# (file, rows, lines per row)
TABLE_SIZES = {
    "name.dat": (301, 1),
    "e_job.dat": (100, 1),
    "magic.dat": (513, 4),
    "magic_n.dat": (99, 1),
    "aiko.dat": (256, 1),
    "item.dat": (769, 4),
    "f.dat": (100, 1),
    "open.dat": (256, 1),
}

# Techniques with a button, and the names the battle menus give them.
TECHNIQUES = {
    1: "でこぴん", 2: "剣術", 3: "弓矢狼", 4: "機械", 5: "けもの",
    6: "スターソード", 7: "ビンタ", 8: "まじゅつ", 9: "占星術",
    10: "りゅうげんごまほう", 11: "猫しょうかん", 12: "Ｍ法", 13: "ようせい術",
    14: "ダンス", 20: "盗む", 21: "泣く", 22: "カード化", 23: "食べる",
    24: "星を見上げる", 30: "タマネギ剣", 31: "暗黒弓矢狼", 32: "シルヴィア剣",
    33: "ｳﾞｧﾝﾊﾟｲｱ･ﾌﾞﾗｯﾃﾞｨｰ", 34: "奥義ビンタ・キングダム", 35: "奥義ライジンでこぴん",
}


class ContentError(Exception):
    pass


def _lines(path):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            yield number, line.rstrip("\r\n")


def read_list(path):
    """One row a line; '#' lines are comments, a lone '~' is an empty row."""
    rows = []
    for _, line in _lines(path):
        if line.startswith("#"):
            continue
        line = line.rstrip()
        rows.append("" if line == "~" else line)
    return rows


def read_indexed(path, columns):
    """Tab-separated rows that start with their row number."""
    rows = {}
    for number, line in _lines(path):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != columns:
            raise ContentError("%s:%d: expected %d tab-separated fields, found %d"
                               % (path, number, columns, len(fields)))
        try:
            row = int(fields[0])
        except ValueError:
            raise ContentError("%s:%d: row number expected" % (path, number))
        if row in rows:
            raise ContentError("%s:%d: row %d given twice" % (path, number, row))
        rows[row] = [field.strip() for field in fields[1:]]
    return rows


def read_blocks(path):
    """'key: value' blocks separated by blank lines."""
    blocks, current = [], {}
    for number, line in _lines(path):
        if line.startswith("#"):
            continue
        if not line.strip():
            if current:
                blocks.append(current)
                current = {}
            continue
        key, sep, value = line.partition(":")
        if not sep:
            raise ContentError("%s:%d: 'key: value' expected" % (path, number))
        current[key.strip()] = value.strip()
    if current:
        blocks.append(current)
    return blocks


def encode(values, path_for_errors):
    out = []
    for index, value in enumerate(values):
        text = str(value)
        if "\r" in text or "\n" in text:
            raise ContentError("%s: value %d holds a line break" % (path_for_errors, index))
        try:
            out.append(text.encode("cp932") + b"\r\n")
        except UnicodeEncodeError as e:
            raise ContentError("%s: value %d (%r) is not cp932: %s"
                               % (path_for_errors, index, text, e))
    return b"".join(out)


def _fit(rows, size, path):
    if len(rows) > size:
        raise ContentError("%s: %d rows, the table holds %d" % (path, len(rows), size))
    return rows + [""] * (size - len(rows))


def build_tables(content_dir):
    """Returns {file name: bytes} for the eight tables."""
    tdir = os.path.join(content_dir, "tables")
    out = {}

    def p(name):
        return os.path.join(tdir, name)

    out["name.dat"] = encode(_fit(read_list(p("names.txt")), 301, "names.txt"), "names.txt")

    jobs = read_indexed(p("e_job.tsv"), 2)
    out["e_job.dat"] = encode([jobs.get(i, [""])[0] for i in range(100)], "e_job.tsv")

    out["aiko.dat"] = encode(_fit(read_list(p("aiko.txt")), 256, "aiko.txt"), "aiko.txt")
    out["f.dat"] = encode(_fit(read_list(p("figures.txt")), 100, "figures.txt"), "figures.txt")

    story = read_list(p("opening.txt"))
    if "end" in story:
        raise ContentError("opening.txt: the closing 'end' is added by the build")
    out["open.dat"] = encode(_fit([""] + story + ["end"], 256, "opening.txt"), "opening.txt")

    out["magic.dat"], out["magic_n.dat"] = _build_magic(p("magic.txt"))
    out["item.dat"] = _build_items(p("items.tsv"))
    return out


def _int(value, where):
    try:
        return int(value)
    except ValueError:
        raise ContentError("%s: integer expected, found %r" % (where, value))


def _build_magic(path):
    records = [["", "0", 0, 0] for _ in range(513)]
    names = [""] * 99
    seen = set()
    for block in read_blocks(path):
        t = _int(block.get("technique", ""), path + " technique")
        where = "%s technique %d" % (path, t)
        if t not in TECHNIQUES:
            raise ContentError(where + ": not a technique with a button")
        if t in seen:
            raise ContentError(where + ": given twice")
        seen.add(t)
        if block.get("name") != TECHNIQUES[t]:
            raise ContentError(where + ": name must be %r" % TECHNIQUES[t])
        names[t - 1] = TECHNIQUES[t]
        base = (t - 1) * 10
        for level in range(1, 11):
            level_name = block.get("lv%d" % level, "")
            if not level_name:
                raise ContentError(where + ": lv%d missing" % level)
            records[base + level - 1][0] = level_name
        first = records[base]
        first[1] = block.get("about") or "0"
        first[2] = _int(block.get("power", ""), where + " power")
        first[3] = _int(block.get("mp", ""), where + " mp")
    missing = sorted(set(TECHNIQUES) - seen)
    if missing:
        raise ContentError("%s: techniques missing: %s" % (path, missing))
    flat = [value for record in records for value in record]
    return encode(flat, "magic.txt"), encode(names, "magic.txt")


def _build_items(path):
    rows = read_indexed(path, 5)
    records = [["", "", 0, 0] for _ in range(769)]
    for row, (type_, param, name, about) in sorted(rows.items()):
        where = "%s row %d" % (path, row)
        if not 0 <= row < 769:
            raise ContentError(where + ": outside 0..768")
        if not name:
            raise ContentError(where + ": a listed row needs a name")
        records[row] = [name, about, _int(type_, where + " type"), _int(param, where + " param")]
    flat = [value for record in records for value in record]
    return encode(flat, "items.tsv")
