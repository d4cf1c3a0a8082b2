"""General MIDI pieces from the note sources in content/music/*.txt.

A source is a header of 'key: value' lines (tempo in beats a minute, meter,
title) and then tracks:

    track: <name>
    channel: <1..16>        (10 is the drum kit)
    program: <0..127>       (General MIDI program, counted from 0)
    volume: <0..127>
    velocity: <1..127>
    | c5:2 e5:2 g5:4 | c4+e4+g4:8 |      x2

A note is pitch:length, the length in eighths; 'r' is a rest, 'a+b+c' a
chord, a trailing "'" an accent. Pitches are c d e f g a b with '#' or 'b'
and an octave (c4 is middle C); drum notes are GM numbers written 'n39' or
the names below. '|' marks bar lines and every bar must fill the meter;
'xN' at the end of a line repeats the line's bars. Every track must last
exactly as long as the piece, so the music ends on the bar line and loops
without a seam.
"""

import struct

TICKS = 480          # ticks per quarter note
EIGHTH = TICKS // 2

DRUMS = {"kick": 36, "snare": 38, "clap": 39, "hat": 42, "ohat": 46,
         "ride": 51, "crash": 49, "tamb": 54, "shaker": 70, "timp": 41,
         "tomlo": 45, "tomhi": 50, "bell": 53, "tri": 81}

_STEPS = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}


class MusicError(Exception):
    pass


def pitch(token, where):
    if token in DRUMS:
        return DRUMS[token]
    if token.startswith("n") and token[1:].isdigit():
        return int(token[1:])
    name = token[0]
    if name not in _STEPS:
        raise MusicError("%s: bad pitch %r" % (where, token))
    rest = token[1:]
    shift = 0
    if len(rest) > 1 and rest[0] in "#b":
        shift = 1 if rest[0] == "#" else -1
        rest = rest[1:]
    try:
        octave = int(rest)
    except ValueError:
        raise MusicError("%s: bad pitch %r" % (where, token))
    value = 12 * (octave + 1) + _STEPS[name] + shift
    if not 0 <= value <= 127:
        raise MusicError("%s: pitch %r out of range" % (where, token))
    return value


def parse(path):
    piece = {"tempo": 120, "meter": "4/4", "title": "", "tracks": []}
    track = None
    with open(path, encoding="utf-8") as f:
        lines = list(enumerate(f, 1))
    for number, raw in lines:
        line = raw.split("%", 1)[0].strip()   # '%' starts a comment
        if not line:
            continue
        where = "%s:%d" % (path, number)
        if line.startswith("|"):
            if track is None:
                raise MusicError(where + ": notes before a track")
            repeat = 1
            body = line
            if not line.endswith("|"):
                body, _, tail = line.rpartition("|")
                body += "|"
                tail = tail.strip()
                if not (tail.startswith("x") and tail[1:].isdigit()):
                    raise MusicError(where + ": 'xN' expected after the last bar line")
                repeat = int(tail[1:])
            bars = [b.split() for b in body.strip("|").split("|")]
            for _ in range(repeat):
                for bar in bars:
                    track["bars"].append((bar, where))
            continue
        key, sep, value = line.partition(":")
        if not sep:
            raise MusicError(where + ": 'key: value' or a bar line expected")
        key, value = key.strip(), value.strip()
        if key == "track":
            track = {"name": value, "channel": 1, "program": None, "volume": None,
                     "velocity": 90, "bars": []}
            piece["tracks"].append(track)
        elif track is not None and key in ("channel", "program", "volume", "velocity"):
            track[key] = int(value)
        elif key in ("tempo",):
            piece[key] = int(value)
        elif key in ("meter", "title"):
            piece[key] = value
        else:
            raise MusicError(where + ": unknown key %r" % key)
    return piece


def _events(piece, track):
    num, den = map(int, piece["meter"].split("/"))
    bar_eighths = num * 8 // den
    events = []   # (tick, order, bytes) — note-offs sort before note-ons
    tick = 0
    ch = track["channel"] - 1
    for index, (bar, where) in enumerate(track["bars"]):
        used = 0
        for token in bar:
            accent = token.endswith("'")
            token = token.rstrip("'")
            notes, sep, length = token.rpartition(":")
            if not sep or not length.isdigit():
                raise MusicError("%s: note %r needs ':length'" % (where, token))
            length = int(length)
            start = tick + used * EIGHTH
            end = start + length * EIGHTH
            if notes != "r":
                vel = min(127, track["velocity"] + (18 if accent else 0))
                for n in notes.split("+"):
                    p = pitch(n, where)
                    events.append((start, 1, bytes((0x90 | ch, p, vel))))
                    events.append((end, 0, bytes((0x80 | ch, p, 0))))
            used += length
        if used != bar_eighths:
            raise MusicError("%s: bar %d of track %s holds %d eighths, not %d"
                             % (where, index + 1, track["name"], used, bar_eighths))
        tick += used * EIGHTH
    return events, tick


def _vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def _chunk(events, end_tick):
    events.sort(key=lambda e: (e[0], e[1]))
    data, last = bytearray(), 0
    for tick, _, msg in events:
        data += _vlq(tick - last) + msg
        last = tick
    data += _vlq(end_tick - last) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def midi_bytes(piece):
    num, den = map(int, piece["meter"].split("/"))
    tracks, length = [], None
    for track in piece["tracks"]:
        events, end = _events(piece, track)
        if length is None:
            length = end
        elif end != length:
            raise MusicError("track %s lasts %d ticks, the piece %d" % (track["name"], end, length))
        ch = track["channel"] - 1
        head = [(0, -3, bytes((0xFF, 0x03, len(track["name"].encode()))) + track["name"].encode())]
        if track["program"] is not None:
            head.append((0, -2, bytes((0xC0 | ch, track["program"]))))
        if track["volume"] is not None:
            head.append((0, -1, bytes((0xB0 | ch, 7, track["volume"]))))
        tracks.append(head + events)
    if length is None:
        raise MusicError("a piece needs a track")
    tempo = 60000000 // piece["tempo"]
    title = piece["title"].encode("ascii")
    conductor = [(0, -3, b"\xff\x03" + bytes((len(title),)) + title),
                 (0, -2, b"\xff\x51\x03" + tempo.to_bytes(3, "big")),
                 (0, -1, b"\xff\x58\x04" + bytes((num, {1: 0, 2: 1, 4: 2, 8: 3}[den], 24, 8)))]
    out = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks) + 1, TICKS)
    out += _chunk(conductor, length)
    for t in tracks:
        out += _chunk(t, length)
    return out
