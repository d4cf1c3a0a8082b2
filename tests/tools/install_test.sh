#!/usr/bin/env bash
# Installs the built game into a temporary prefix and plays the installed
# copy headless: the files land where a desktop expects them (the menu entry,
# the store's description, the icons, the manual pages, the licence), each is
# valid, the version agrees everywhere it is written, the data is only read,
# and the save goes to the user's folder (here an old save beside the game is
# carried over on the first start).
# Usage: install_test.sh BUILD_DIR SOURCE_DIR VERSION BINDIR DATADIR INSTALLED_DATA
# (the build's CMAKE_INSTALL_BINDIR and _DATADIR, and the data folder it compiled in)
set -euo pipefail
build=$1 src=$2 version=$3 bindir=$4 datadir=$5/seirei installed=$6
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
id=io.github.seirei.seirei
desktop=share/applications/$id.desktop metainfo=share/metainfo/$id.metainfo.xml
for f in "$bindir/seirei" "$bindir/seirei-script" "$datadir/dat/item.dat" "$datadir/dat/claping.mid" \
         "$datadir/cg/map.bmp" "$desktop" "$metainfo" share/doc/seirei/LICENSE \
         share/man/man6/seirei.6 share/man/man6/seirei-script.6; do
  [ -f "$prefix/$f" ] || fail "$f was not installed"
done
grep -q '^MIT License' "$prefix/share/doc/seirei/LICENSE" || fail "the licence is not the MIT licence"

# Every size, a square PNG with an alpha channel whose corner is see-through.
for s in 16 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${s}x$s/apps/seirei.png
  [ -f "$icon" ] || fail "no ${s}px icon"
  python3 - "$icon" "$s" <<'PY' || fail "the ${s}px icon is not a ${s}x$s PNG with a transparent background"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
w, h, depth, colour_type = struct.unpack(">IIBB", data[16:26])
ok = data[:8] == b"\x89PNG\r\n\x1a\n" and w == h == int(sys.argv[2]) and depth == 8 and colour_type == 6
pos, idat = 8, b""
while ok and pos < len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    if kind == b"IDAT":
        idat += data[pos + 8:pos + 8 + n]
    pos += 12 + n
# The first row's filter byte, then its first pixel: alpha 0 in the corner.
ok = ok and zlib.decompress(idat)[4] == 0
sys.exit(0 if ok else 1)
PY
done

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/$desktop" || fail "desktop entry invalid"
else
  echo "desktop-file-validate not installed: entry not validated"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --pedantic --no-net "$prefix/$metainfo" >"$tmp/appstream" 2>&1 ||
    { cat "$tmp/appstream"; fail "the metainfo is not valid"; }
  grep -qE '^[EWI]:' "$tmp/appstream" && { cat "$tmp/appstream"; fail "appstreamcli has remarks"; }
else
  echo "appstreamcli not installed: metainfo not validated"
fi
for page in seirei seirei-script; do
  f=$prefix/share/man/man6/$page.6
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$f" 2>&1 >/dev/null)
  elif command -v groff >/dev/null; then
    warnings=$(groff -man -ww -z "$f" 2>&1)
  else
    echo "neither man nor groff installed: $page.6 not checked"
    continue
  fi
  [ -z "$warnings" ] || fail "$page.6: $warnings"
  grep -q "\"seirei $version\"" "$f" || fail "$page.6 is not dated for $version"
done

# One version: the programs, the store's newest release, the Debian changelog.
[ "$("$prefix/$bindir/seirei" --version)" = "seirei $version" ] || fail "seirei --version"
[ "$("$prefix/$bindir/seirei-script" --version)" = "seirei-script $version" ] || fail "seirei-script --version"
"$prefix/$bindir/seirei-script" --help | grep -q '^Usage: seirei-script' || fail "seirei-script --help"
grep -m1 '<release ' "$prefix/$metainfo" | grep -q "version=\"$version\"" ||
  fail "the metainfo's newest release is not $version"
head -n1 "$src/debian/changelog" | grep -q "^seirei ($version)" ||
  fail "debian/changelog's newest entry is not $version"

# The data folder: a copy of the program with no data beside it names every
# place it looked in; --data-dir is then the only place.
mkdir -p "$tmp/lone/$bindir"
cp "$prefix/$bindir/seirei" "$tmp/lone/$bindir/"
set +e
"$tmp/lone/$bindir/seirei" --mute 2>"$tmp/lone.err"
rc=$?
"$tmp/lone/$bindir/seirei" --data-dir "$tmp/nowhere" 2>"$tmp/nowhere.err"
rc_dir=$?
set -e
if [ -d "$installed/dat" ]; then
  echo "the game is installed in $installed: the search for its data not checked"
else
  [ "$rc" -eq 1 ] || fail "a game without its data exits with $rc, not 1"
  for place in "$tmp/lone/$bindir" "$tmp/lone/$datadir" "$installed"; do
    grep -qF "$place" "$tmp/lone.err" || fail "the missing data's error does not name $place: $(cat "$tmp/lone.err")"
  done
fi
[ "$rc_dir" -eq 1 ] && grep -qF "none of these: $tmp/nowhere (" "$tmp/nowhere.err" ||
  fail "--data-dir to a missing folder: status $rc_dir, $(cat "$tmp/nowhere.err")"

[ ! -e "$prefix/$datadir/dat/my.dat" ] || fail "a save was installed"
set +e
"$prefix/$bindir/seirei" --scale 12 2>/dev/null
rc=$?
set -e
[ "$rc" -eq 2 ] || fail "a bad option exits with $rc, not 2"

# An old save beside the installed game, then a start: it is copied to
# $XDG_DATA_HOME/seirei once, and nothing under the prefix changes.
printf 'old hero\r\n' >"$prefix/$datadir/dat/my.dat"
before=$(cd "$prefix" && find . -type f -exec sha1sum {} + | sort)
export XDG_DATA_HOME=$tmp/data HOME=$tmp/home SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
mkdir -p "$HOME"
"$prefix/$bindir/seirei" --mute 2>"$tmp/stderr" &
pid=$!
for _ in $(seq 50); do
  [ -f "$XDG_DATA_HOME/seirei/my.dat" ] && break
  sleep 0.1
done
sleep 0.5
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" || true
[ -f "$XDG_DATA_HOME/seirei/my.dat" ] || { cat "$tmp/stderr"; fail "the save was not carried to XDG_DATA_HOME"; }
cmp -s "$XDG_DATA_HOME/seirei/my.dat" "$prefix/$datadir/dat/my.dat" || fail "the carried save differs"
grep -q 'the save now lives in' "$tmp/stderr" || fail "the copy was not announced"
after=$(cd "$prefix" && find . -type f -exec sha1sum {} + | sort)
[ "$before" = "$after" ] || fail "the game wrote under the prefix"
echo "install ok"
