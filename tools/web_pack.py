#!/usr/bin/env python3
"""Gzips the files of the page's data folder in place (NAME becomes
NAME.gz), all but the Vorbis music, which is compressed already. The page
(web/platform.js) unpacks them byte for byte before the game starts. The
gzip header carries no time or name, so the same files give the same data
file.

    tools/web_pack.py FOLDER
"""

import gzip
import os
import sys


def pack(folder):
    before = after = 0
    for top, _, names in os.walk(folder):
        for name in sorted(names):
            path = os.path.join(top, name)
            if name.endswith((".ogg", ".gz")):
                continue
            with open(path, "rb") as f:
                data = f.read()
            packed = gzip.compress(data, compresslevel=9, mtime=0)
            with open(path + ".gz.part", "wb") as f:
                f.write(packed)
            os.replace(path + ".gz.part", path + ".gz")
            os.remove(path)
            before += len(data)
            after += len(packed)
    return before, after


def main():
    if len(sys.argv) != 2 or not os.path.isdir(sys.argv[1]):
        print("usage: tools/web_pack.py FOLDER", file=sys.stderr)
        return 2
    before, after = pack(sys.argv[1])
    print("web_pack: %.2f MB gzipped to %.2f MB" % (before / 1e6, after / 1e6))
    return 0


if __name__ == "__main__":
    sys.exit(main())
