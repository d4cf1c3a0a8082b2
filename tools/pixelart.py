"""Pixel pictures from readable sources.

content/art/palette.txt names the colours: one line per colour,
    <char> #rrggbb  description
content/art/sprites/*.txt hold text sprites, each a block
    sprite: <name>
    <rows of palette characters; '.' is transparent>
ended by a blank line.
content/art/pictures.txt describes every picture as a list of drawing
commands (see content/README.md); this module draws them and writes BMP
and PNG files.
"""

import os
import re
import struct
import zlib


class ArtError(Exception):
    pass


# A pixel left see-through: the icons start from it; the game's BMP pictures
# never hold one (they start black).
TRANSPARENT = -1


# ---------------------------------------------------------------- sources

def read_palette(path):
    palette = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            m = re.match(r"^(\S)\s+#([0-9a-fA-F]{6})\b", line)
            if not m:
                raise ArtError("%s:%d: '<char> #rrggbb' expected" % (path, number))
            if m.group(1) in palette:
                raise ArtError("%s:%d: colour %r given twice" % (path, number, m.group(1)))
            palette[m.group(1)] = int(m.group(2), 16)
    return palette


def read_sprites(directory, palette):
    sprites = {}
    for name in sorted(os.listdir(directory)):
        if not name.endswith(".txt"):
            continue
        path = os.path.join(directory, name)
        current, rows, start = None, [], 0

        def close():
            if current is None:
                return
            if not rows:
                raise ArtError("%s:%d: sprite %s has no rows" % (path, start, current))
            width = len(rows[0])
            for i, row in enumerate(rows):
                if len(row) != width:
                    raise ArtError("%s:%d: sprite %s row %d is %d wide, not %d"
                                   % (path, start + 1 + i, current, i, len(row), width))
                for ch in row:
                    if ch != "." and ch not in palette:
                        raise ArtError("%s:%d: sprite %s uses unknown colour %r"
                                       % (path, start + 1 + i, current, ch))
            if current in sprites:
                raise ArtError("%s:%d: sprite %s defined twice" % (path, start, current))
            sprites[current] = rows[:]

        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                line = line.rstrip("\n").rstrip()
                if line.startswith("#"):
                    continue
                if line.startswith("sprite:"):
                    close()
                    current, rows, start = line.split(":", 1)[1].strip(), [], number
                elif not line:
                    close()
                    current, rows = None, []
                elif current is None:
                    raise ArtError("%s:%d: row outside a sprite block" % (path, number))
                else:
                    rows.append(line)
            close()
    return sprites


# ---------------------------------------------------------------- canvas

class Canvas:
    def __init__(self, width, height, colour=0):
        self.w, self.h = width, height
        self.px = [colour] * (width * height)

    def put(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = colour

    def rect(self, x, y, w, h, colour):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.w, x + w), min(self.h, y + h)
        for yy in range(y0, y1):
            base = yy * self.w
            self.px[base + x0:base + x1] = [colour] * max(0, x1 - x0)

    def oval(self, cx, cy, rx, ry, colour):
        for yy in range(max(0, cy - ry), min(self.h, cy + ry + 1)):
            dy = (yy - cy) / (ry + 0.5)
            if abs(dy) > 1:
                continue
            half = int(round((rx + 0.5) * (1 - dy * dy) ** 0.5 - 0.5))
            self.rect(cx - half, yy, 2 * half + 1, 1, colour)

    def line(self, x0, y0, x1, y1, colour, dash=0, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            if dash and (i // dash) % 2:
                continue
            x = x0 + (x1 - x0) * i // steps
            y = y0 + (y1 - y0) * i // steps
            self.rect(x - width // 2, y - width // 2, width, width, colour)

    def blit(self, cells, x, y, scale, palette, flip=False):
        for j, row in enumerate(cells):
            if flip:
                row = row[::-1]
            for i, ch in enumerate(row):
                if ch == ".":
                    continue
                self.rect(x + i * scale, y + j * scale, scale, scale, palette[ch])

    def copy_from(self, other, x, y):
        for j in range(other.h):
            yy = y + j
            if not 0 <= yy < self.h:
                continue
            for i in range(other.w):
                self.put(x + i, yy, other.px[j * other.w + i])


def outlined(cells, colour_char):
    """The sprite grown by one cell on every side, with an outline drawn in
    the transparent cells that touch an opaque one (four neighbours)."""
    h, w = len(cells), len(cells[0])
    grid = [["."] * (w + 2) for _ in range(h + 2)]
    for j in range(h):
        for i in range(w):
            grid[j + 1][i + 1] = cells[j][i]
    out = [row[:] for row in grid]
    for j in range(h + 2):
        for i in range(w + 2):
            if grid[j][i] != ".":
                continue
            for dj, di in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                jj, ii = j + dj, i + di
                if 0 <= jj < h + 2 and 0 <= ii < w + 2 and grid[jj][ii] != ".":
                    out[j][i] = colour_char
                    break
    return ["".join(row) for row in out]


def swapped(cells, pairs):
    table = dict(pairs)
    return ["".join(table.get(ch, ch) for ch in row) for row in cells]


class Lcg:
    """A small fixed generator so that scattered stars land the same way on
    every build."""

    def __init__(self, seed):
        self.state = (seed * 2654435761 + 12345) & 0xFFFFFFFF

    def next(self, n):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 8) % n if n > 0 else 0


# ---------------------------------------------------------------- pictures

def _colour(token, palette, where):
    if token.startswith("#") and len(token) == 7:
        return int(token[1:], 16)
    if len(token) == 1 and token in palette:
        return palette[token]
    raise ArtError("%s: unknown colour %r" % (where, token))


def read_pictures(path):
    """Returns [(file name, width, height, [(command, args, where)])].

    'define NAME' ... 'end' makes a template; 'use NAME a b c' inside a
    picture expands it with $1 ... $9 replaced by the arguments (a missing
    trailing argument leaves its word out)."""
    templates, pictures = {}, []
    current, defining = None, None
    with open(path, encoding="utf-8") as f:
        lines = list(enumerate(f, 1))
    for number, raw in lines:
        # '#' starts a comment only at a line start or after a blank,
        # so '#rrggbb' colours survive
        line = re.sub(r"(^|\s)#(?![0-9a-fA-F]{6}\b).*$", "", raw.rstrip("\n")).strip()
        if not line:
            continue
        where = "%s:%d" % (path, number)
        words = line.split()
        if words[0] == "define":
            defining = words[1]
            templates[defining] = []
            continue
        if words[0] == "end":
            defining = None
            continue
        if defining is not None:
            templates[defining].append((words, where))
            continue
        if words[0] == "picture":
            if len(words) != 4:
                raise ArtError(where + ": 'picture FILE W H' expected")
            current = (words[1], int(words[2]), int(words[3]), [])
            pictures.append(current)
            continue
        if current is None:
            raise ArtError(where + ": drawing command outside a picture")
        current[3].extend(_expand(words, where, templates, 0))
    return pictures


def _expand(words, where, templates, depth):
    if words[0] != "use":
        return [(words[0], words[1:], where)]
    if depth > 8 or words[1] not in templates:
        raise ArtError(where + ": unknown template %r" % words[1])
    args = words[2:]
    out = []
    for body, body_where in templates[words[1]]:
        filled = []
        for w in body:
            for k in range(9, 0, -1):
                w = w.replace("$%d" % k, args[k - 1] if k <= len(args) else "")
            if w:
                filled.append(w)
        if len(args) > 9:
            raise ArtError(where + ": a template takes at most nine arguments")
        out.extend(_expand(filled, where, templates, depth + 1))
    return out


def _options(args):
    plain, opts = [], {}
    for a in args:
        if "=" in a:
            k, v = a.split("=", 1)
            opts[k] = v
        else:
            plain.append(a)
    return plain, opts


def render(width, height, commands, palette, sprites, background=0):
    c = Canvas(width, height, background)
    for cmd, args, where in commands:
        col = lambda t: _colour(t, palette, where)
        try:
            if cmd == "fill":
                c.rect(0, 0, width, height, col(args[0]))
            elif cmd == "vgrad":
                # equal horizontal bands from top to bottom, optional y range
                plain, opts = _options(args)
                y0 = int(opts.get("y", 0))
                y1 = int(opts.get("to", height))
                n = len(plain)
                for k, token in enumerate(plain):
                    a = y0 + (y1 - y0) * k // n
                    b = y0 + (y1 - y0) * (k + 1) // n
                    c.rect(0, a, width, b - a, col(token))
            elif cmd == "rect":
                x, y, w, h = map(int, args[:4])
                c.rect(x, y, w, h, col(args[4]))
            elif cmd == "oval":
                cx, cy, rx, ry = map(int, args[:4])
                c.oval(cx, cy, rx, ry, col(args[4]))
            elif cmd == "line":
                plain, opts = _options(args)
                x0, y0, x1, y1 = map(int, plain[:4])
                c.line(x0, y0, x1, y1, col(plain[4]), int(opts.get("dash", 0)),
                       int(opts.get("width", 1)))
            elif cmd == "frame":
                w = int(args[1]) if len(args) > 1 else 1
                colour = col(args[0])
                c.rect(0, 0, width, w, colour)
                c.rect(0, height - w, width, w, colour)
                c.rect(0, 0, w, height, colour)
                c.rect(width - w, 0, w, height, colour)
            elif cmd == "box":
                # an outlined rectangle: x y w h colour [thickness]
                x, y, w, h = map(int, args[:4])
                t = int(args[5]) if len(args) > 5 else 1
                colour = col(args[4])
                c.rect(x, y, w, t, colour)
                c.rect(x, y + h - t, w, t, colour)
                c.rect(x, y, t, h, colour)
                c.rect(x + w - t, y, t, h, colour)
            elif cmd == "stars":
                # stars SEED COUNT COLOURS... [x= y= w= h= size=]
                plain, opts = _options(args)
                rng = Lcg(int(plain[0]))
                count = int(plain[1])
                colours = [col(t) for t in plain[2:]]
                x0, y0 = int(opts.get("x", 0)), int(opts.get("y", 0))
                w, h = int(opts.get("w", width)), int(opts.get("h", height))
                size = int(opts.get("size", 1))
                for k in range(count):
                    sx, sy = x0 + rng.next(w), y0 + rng.next(h)
                    colour = colours[rng.next(len(colours))]
                    c.rect(sx, sy, size, size, colour)
            elif cmd == "rays":
                # rays CX CY COUNT COLOUR: alternate wedges around a point
                cx, cy, n = int(args[0]), int(args[1]), int(args[2])
                colour = col(args[3])
                import math
                for yy in range(height):
                    for xx in range(width):
                        ang = math.atan2(yy - cy, xx - cx)
                        if int((ang + math.pi) / (2 * math.pi) * 2 * n) % 2 == 0:
                            c.px[yy * width + xx] = colour
            elif cmd == "sprite":
                plain, opts = _options(args)
                name = plain[0]
                if name not in sprites:
                    raise ArtError(where + ": unknown sprite %r" % name)
                x, y, scale = int(plain[1]), int(plain[2]), int(plain[3])
                cells = sprites[name]
                if "swap" in opts:
                    pairs = []
                    for pair in opts["swap"].split(","):
                        if len(pair) != 3 or pair[1] != ">":
                            raise ArtError(where + ": swap wants a>b pairs")
                        if pair[2] != "." and pair[2] not in palette:
                            raise ArtError(where + ": unknown colour in swap %r" % pair)
                        pairs.append((pair[0], pair[2]))
                    cells = swapped(cells, pairs)
                if "outline" in opts:
                    cells = outlined(cells, opts["outline"])
                    x -= scale
                    y -= scale
                c.blit(cells, x, y, scale, palette, flip="flip" in plain[4:])
            else:
                raise ArtError(where + ": unknown command %r" % cmd)
        except (IndexError, ValueError) as e:
            raise ArtError("%s: bad arguments for %s: %s" % (where, cmd, e))
    return c


# ---------------------------------------------------------------- files

def bmp_bytes(canvas):
    """A 24-bit uncompressed Windows bitmap, bottom-up rows."""
    w, h = canvas.w, canvas.h
    stride = (w * 3 + 3) & ~3
    pad = b"\0" * (stride - w * 3)
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for v in canvas.px[y * w:(y + 1) * w]:
            row += bytes((v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF))
        rows.append(bytes(row) + pad)
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def scaled(canvas, factor):
    """The canvas enlarged by a whole factor, each pixel a square block."""
    w, h = canvas.w, canvas.h
    out = Canvas(w * factor, h * factor)
    for y in range(h * factor):
        row = canvas.px[(y // factor) * w:(y // factor + 1) * w]
        out.px[y * w * factor:(y + 1) * w * factor] = [v for v in row for _ in range(factor)]
    return out


def png_bytes(canvas):
    """RGB, or RGBA when some pixel is TRANSPARENT (alpha 0 there, 255 elsewhere)."""
    w, h = canvas.w, canvas.h
    alpha = TRANSPARENT in canvas.px
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for v in canvas.px[y * w:(y + 1) * w]:
            if not alpha:
                raw += bytes(((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF))
            elif v == TRANSPARENT:
                raw += b"\0\0\0\0"
            else:
                raw += bytes(((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, 0xFF))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    colour_type = 6 if alpha else 2
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


# A 3x5 font for the file names on the contact sheet.
_FONT = {
    "a": "010101111101101", "b": "110101110101110", "c": "011100100100011",
    "d": "110101101101110", "e": "111100110100111", "f": "111100110100100",
    "g": "011100101101011", "h": "101101111101101", "i": "111010010010111",
    "j": "001001001101010", "k": "101101110101101", "l": "100100100100111",
    "m": "101111111101101", "n": "110101101101101", "o": "010101101101010",
    "p": "110101110100100", "q": "010101101110011", "r": "110101110101101",
    "s": "011100010001110", "t": "111010010010010", "u": "101101101101111",
    "v": "101101101101010", "w": "101101111111101", "x": "101101010101101",
    "y": "101101010010010", "z": "111001010100111", "0": "111101101101111",
    "1": "010110010010111", "2": "110001010100111", "3": "110001010001110",
    "4": "101101111001001", "5": "111100110001110", "6": "011100111101111",
    "7": "111001010010010", "8": "111101111101111", "9": "111101111001110",
    ".": "000000000000010", "-": "000000111000000", "_": "000000000000111",
    " ": "000000000000000", "x": "000101010101000",
}


def draw_text(canvas, x, y, text, colour, scale=2):
    for ch in text.lower():
        bits = _FONT.get(ch, _FONT[" "])
        for k, b in enumerate(bits):
            if b == "1":
                canvas.rect(x + (k % 3) * scale, y + (k // 3) * scale, scale, scale, colour)
        x += 4 * scale


def contact_sheet(images, width=1100):
    """images: [(name, canvas)] laid out in rows, each with its name below."""
    pad, label_h = 10, 16
    placed, x, y, row_h = [], pad, pad, 0
    for name, img in images:
        cell_w = max(img.w, len(name) * 8)
        if x + cell_w > width - pad and x > pad:
            x, y = pad, y + row_h + label_h + pad
            row_h = 0
        placed.append((name, img, x, y))
        x += cell_w + pad
        row_h = max(row_h, img.h)
    height = y + row_h + label_h + pad
    sheet = Canvas(width, height, 0x404850)
    for name, img, x, y in placed:
        sheet.rect(x - 1, y - 1, img.w + 2, img.h + 2, 0x202428)
        sheet.copy_from(img, x, y)
        draw_text(sheet, x, y + img.h + 4, name, 0xFFFFFF)
    return sheet
