#!/usr/bin/env python3
"""Builds the game folder's content from content/.

    python3 tools/build_content.py --out GAMEDIR

writes GAMEDIR/dat/*.dat (the eight tables), the sound effects and the two
pieces of music, GAMEDIR/cg/*.bmp (every picture), GAMEDIR/contact_sheet.png
(all pictures on one sheet, for review) and the desktop icon in seven sizes
(GAMEDIR/icons/hicolor/NxN/apps/seirei.png). Files whose bytes would not change
are left alone; GAMEDIR/dat/my.dat, the player's save, is never touched.
"""

import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import music      # noqa: E402
import outfiles   # noqa: E402
import pixelart   # noqa: E402
import sounds     # noqa: E402
import tables     # noqa: E402

CONTENT = os.path.join(os.path.dirname(HERE), "content")


def build_pictures(content_dir):
    art = os.path.join(content_dir, "art")
    palette = pixelart.read_palette(os.path.join(art, "palette.txt"))
    sprites = pixelart.read_sprites(os.path.join(art, "sprites"), palette)
    pictures = pixelart.read_pictures(os.path.join(art, "pictures.txt"))
    canvases = []
    seen = set()
    for name, w, h, commands in pictures:
        if name in seen:
            raise pixelart.ArtError("picture %s described twice" % name)
        seen.add(name)
        canvases.append((name, pixelart.render(w, h, commands, palette, sprites)))
    return canvases


def build(out_dir, content_dir=CONTENT):
    out = outfiles.OutputDir(out_dir)
    for name, data in tables.build_tables(content_dir).items():
        out.write(os.path.join("dat", name), data)
    for name, data in sounds.build_sounds(os.path.join(content_dir, "sound", "effects.txt")).items():
        out.write(os.path.join("dat", name), data)
    music_dir = os.path.join(content_dir, "music")
    for source in sorted(os.listdir(music_dir)):
        if source.endswith(".txt"):
            piece = music.parse(os.path.join(music_dir, source))
            out.write(os.path.join("dat", source[:-4] + ".mid"), music.midi_bytes(piece))
    canvases = build_pictures(content_dir)
    for name, canvas in canvases:
        out.write(os.path.join("cg", name), pixelart.bmp_bytes(canvas))
    out.write("contact_sheet.png", pixelart.png_bytes(pixelart.contact_sheet(canvases)))
    for size, data in build_icons(content_dir).items():
        out.write(os.path.join("icons", "hicolor", "%dx%d" % (size, size), "apps", "seirei.png"), data)
    return out


# Each icon size: the drawing it is made from (16 or 32 pixels) and the whole
# factor it is enlarged by; a size left over (24) is the drawing centred on a
# transparent square.
ICON_SIZES = {16: (16, 1), 24: (16, 1), 32: (32, 1), 48: (16, 3), 64: (32, 2), 128: (32, 4),
              256: (32, 8)}


def build_icons(content_dir):
    """The desktop icon: art/icon.txt's two drawings, 16 and 32 pixels wide on
    a transparent background, enlarged by whole factors (sharp pixels, like
    the game's window)."""
    art = os.path.join(content_dir, "art")
    palette = pixelart.read_palette(os.path.join(art, "palette.txt"))
    sprites = pixelart.read_sprites(os.path.join(art, "sprites"), palette)
    pictures = pixelart.read_pictures(os.path.join(art, "icon.txt"))
    drawings = {}
    for name, w, h, commands in pictures:
        if w != h or w not in (16, 32) or w in drawings:
            raise pixelart.ArtError("art/icon.txt: one picture of 16 x 16 and one of 32 x 32 expected")
        drawings[w] = pixelart.render(w, h, commands, palette, sprites, pixelart.TRANSPARENT)
    if len(drawings) != 2:
        raise pixelart.ArtError("art/icon.txt: one picture of 16 x 16 and one of 32 x 32 expected")
    icons = {}
    for size, (source, factor) in ICON_SIZES.items():
        art_canvas = pixelart.scaled(drawings[source], factor)
        icon = pixelart.Canvas(size, size, pixelart.TRANSPARENT)
        icon.copy_from(art_canvas, (size - art_canvas.w) // 2, (size - art_canvas.h) // 2)
        icons[size] = pixelart.png_bytes(icon)
    return icons


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="the game folder to fill")
    parser.add_argument("--content", default=CONTENT, help="the content sources")
    parser.add_argument("-q", "--quiet", action="store_true")
    args = parser.parse_args(argv)
    started = time.time()
    try:
        out = build(args.out, args.content)
    except (tables.ContentError, pixelart.ArtError, sounds.SoundError, music.MusicError) as e:
        print("build_content: " + str(e), file=sys.stderr)
        return 1
    if not args.quiet:
        print("build_content: %d written, %d unchanged, %.1f s"
              % (len(out.written), len(out.unchanged), time.time() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
