"""Sound effects, synthesized from the recipes in content/sound/effects.txt.

A recipe is a block of 'voice' lines, each one sound layered into the
effect:
    voice  start=<s> dur=<s> wave=<sine|tri|square|noise> freq=<Hz>[..<Hz>]
           amp=<0..1> attack=<s> decay=<s> [partials=1:1,2:0.3]
Frequencies written 'a..b' glide from a to b. Every voice has an attack and
a release, so nothing clicks; the mix is normalised to the effect's peak.
"""

import io
import math
import struct
import wave

RATE = 22050


class SoundError(Exception):
    pass


class _Noise:
    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF or 1

    def next(self):
        # xorshift32, values in -1..1
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.s = s
        return (s / 0xFFFFFFFF) * 2 - 1


def read_effects(path):
    effects, current = {}, None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            where = "%s:%d" % (path, number)
            if words[0] == "effect":
                # effect NAME length=<s> peak=<0..1>
                opts = dict(w.split("=", 1) for w in words[2:])
                current = {"length": float(opts["length"]), "peak": float(opts.get("peak", 0.6)),
                           "voices": []}
                effects[words[1]] = current
            elif words[0] == "voice":
                if current is None:
                    raise SoundError(where + ": voice outside an effect")
                opts = dict(w.split("=", 1) for w in words[1:])
                opts["where"] = where
                current["voices"].append(opts)
            else:
                raise SoundError(where + ": 'effect' or 'voice' expected")
    return effects


def _wave_value(kind, phase, noise):
    if kind == "sine":
        return math.sin(2 * math.pi * phase)
    if kind == "tri":
        p = phase % 1.0
        return 4 * p - 1 if p < 0.5 else 3 - 4 * p
    if kind == "square":
        # a softened square: the sum of the first odd harmonics
        return sum(math.sin(2 * math.pi * phase * k) / k for k in (1, 3, 5, 7)) * 0.9
    if kind == "noise":
        return noise.next()
    raise SoundError("unknown wave %r" % kind)


def synth(effect, seed=1):
    n = int(effect["length"] * RATE)
    mix = [0.0] * n
    noise = _Noise(seed)
    for v in effect["voices"]:
        start = int(float(v.get("start", 0)) * RATE)
        dur = int(float(v["dur"]) * RATE)
        kind = v.get("wave", "sine")
        f = v.get("freq", "440")
        f0, _, f1 = f.partition("..")
        f0 = float(f0)
        f1 = float(f1) if f1 else f0
        amp = float(v.get("amp", 0.5))
        attack = max(1, int(float(v.get("attack", 0.005)) * RATE))
        decay = float(v.get("decay", 0.1))
        partials = [(1.0, 1.0)]
        if "partials" in v:
            partials = [tuple(map(float, p.split(":"))) for p in v["partials"].split(",")]
        smooth = float(v.get("smooth", 0))   # one-pole low-pass for noise
        release = max(1, int(0.004 * RATE))
        phase = [0.0] * len(partials)
        lp = 0.0
        for i in range(dur):
            k = start + i
            if k >= n:
                break
            t = i / RATE
            freq = f0 + (f1 - f0) * (i / max(1, dur - 1))
            s = 0.0
            for pi, (mult, weight) in enumerate(partials):
                phase[pi] += freq * mult / RATE
                s += weight * _wave_value(kind, phase[pi], noise)
            if smooth:
                lp += (s - lp) * smooth
                s = lp
            env = min(1.0, i / attack) * math.exp(-t / decay) if decay > 0 else min(1.0, i / attack)
            env *= min(1.0, (dur - 1 - i) / release)
            mix[k] += amp * env * s
    # fade the whole effect in and out over a few milliseconds
    edge = int(0.006 * RATE)
    for i in range(min(edge, n)):
        g = i / edge
        mix[i] *= g
        mix[n - 1 - i] *= g
    peak = max(abs(x) for x in mix) or 1.0
    gain = effect["peak"] / peak
    return [x * gain for x in mix]


def wav_bytes(samples):
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(x * 32767))) for x in samples))
    return buf.getvalue()


def build_sounds(path):
    out = {}
    for seed, (name, effect) in enumerate(sorted(read_effects(path).items()), 1):
        out[name] = wav_bytes(synth(effect, seed))
    return out
