#!/usr/bin/env python3
"""Renders the game's music for the web build, once, at build time.

    python3 tools/web_music.py DAT_DIR OUT_DIR

Each DAT_DIR/*.mid is played by the native FluidSynth with the General
MIDI soundfont the Linux game uses (SDL_SOUNDFONTS, else Debian's
default-GM.sf2) at the gain the game renders with, and written as
OUT_DIR/NAME.ogg (Ogg Vorbis), which the page loops. A piece whose .ogg
is newer than its .mid is left alone.
"""

import os
import subprocess
import sys
import tempfile

DEBIAN_SOUNDFONT = "/usr/share/sounds/sf2/default-GM.sf2"
RATE = 44100
GAIN = "1.2"       # the game's own FluidSynth gain (platform/sdl_music.cpp)
QUALITY = "3"      # Vorbis quality: about 110 kbit/s for these pieces


def soundfonts():
    env = os.environ.get("SDL_SOUNDFONTS", "")
    if env:
        found = [f for f in env.replace(";", ":").split(":") if os.path.isfile(f)]
    else:
        found = [DEBIAN_SOUNDFONT] if os.path.isfile(DEBIAN_SOUNDFONT) else []
    if not found:
        sys.exit("web_music: no soundfont (install timgm6mb-soundfont or set SDL_SOUNDFONTS)")
    return found


def render(mid, ogg, fonts):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "piece.wav")
        subprocess.run(["fluidsynth", "-ni", "-q", "-g", GAIN, "-r", str(RATE), "-T", "wav",
                        "-o", "synth.cpu-cores=1", "-F", wav] + fonts + [mid],
                       check=True, stdout=subprocess.DEVNULL)
        part = ogg + ".part"
        subprocess.run(["oggenc", "-Q", "-q", QUALITY, "-o", part, wav], check=True)
        os.replace(part, ogg)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: web_music.py DAT_DIR OUT_DIR")
    dat, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    fonts = None
    for name in sorted(os.listdir(dat)):
        if not name.endswith(".mid"):
            continue
        mid = os.path.join(dat, name)
        ogg = os.path.join(out, name[:-4] + ".ogg")
        if os.path.exists(ogg) and os.path.getmtime(ogg) >= os.path.getmtime(mid):
            continue
        fonts = fonts or soundfonts()
        print("Rendering %s" % name)
        render(mid, ogg, fonts)


if __name__ == "__main__":
    main()
