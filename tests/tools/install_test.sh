#!/usr/bin/env bash
# Installs the built game into a temporary prefix and plays the installed
# copy headless: the files land where a desktop expects them, the menu entry
# is valid, the data is only read, and the save goes to the user's folder
# (here an old save beside the game is carried over on the first start).
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
for f in bin/seirei bin/seirei-script share/seirei/dat/item.dat share/seirei/dat/claping.mid \
         share/seirei/cg/map.bmp share/applications/seirei.desktop; do
  [ -f "$prefix/$f" ] || fail "$f was not installed"
done
for s in 32 64 128 256; do
  icon=$prefix/share/icons/hicolor/${s}x$s/apps/seirei.png
  [ -f "$icon" ] || fail "no ${s}px icon"
  python3 - "$icon" "$s" <<'PY' || fail "the ${s}px icon is not a ${s}x$s PNG"
import struct, sys
data = open(sys.argv[1], "rb").read(24)
w, h = struct.unpack(">II", data[16:24])
sys.exit(0 if data[:8] == b"\x89PNG\r\n\x1a\n" and w == h == int(sys.argv[2]) else 1)
PY
done
[ ! -e "$prefix/share/seirei/dat/my.dat" ] || fail "a save was installed"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/seirei.desktop" || fail "desktop entry invalid"
else
  echo "desktop-file-validate not installed: entry not validated"
fi
"$prefix/bin/seirei" --version | grep -q '^seirei ' || fail "--version"
set +e
"$prefix/bin/seirei" --scale 12 2>/dev/null
rc=$?
set -e
[ "$rc" -eq 2 ] || fail "a bad option exits with $rc, not 2"

# An old save beside the installed game, then a start: it is copied to
# $XDG_DATA_HOME/seirei once, and nothing under the prefix changes.
printf 'old hero\r\n' >"$prefix/share/seirei/dat/my.dat"
before=$(cd "$prefix" && find . -type f -exec sha1sum {} + | sort)
export XDG_DATA_HOME=$tmp/data HOME=$tmp/home SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
mkdir -p "$HOME"
"$prefix/bin/seirei" --mute 2>"$tmp/stderr" &
pid=$!
for _ in $(seq 50); do
  [ -f "$XDG_DATA_HOME/seirei/my.dat" ] && break
  sleep 0.1
done
sleep 0.5
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" || true
[ -f "$XDG_DATA_HOME/seirei/my.dat" ] || { cat "$tmp/stderr"; fail "the save was not carried to XDG_DATA_HOME"; }
cmp -s "$XDG_DATA_HOME/seirei/my.dat" "$prefix/share/seirei/dat/my.dat" || fail "the carried save differs"
grep -q 'the save now lives in' "$tmp/stderr" || fail "the copy was not announced"
after=$(cd "$prefix" && find . -type f -exec sha1sum {} + | sort)
[ "$before" = "$after" ] || fail "the game wrote under the prefix"
echo "install ok"
