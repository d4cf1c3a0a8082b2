#!/usr/bin/env bash
# Builds the Debian package once, in a copy of the tree (dpkg-buildpackage
# writes beside the source folder), checks it with lintian (no error, no
# warning), looks at what it holds and starts the game from it headless.
# Exits 77 (a skip for ctest) when the packaging tools are not installed.
# Usage: package_test.sh SOURCE_DIR VERSION
set -euo pipefail
src=$1 version=$2
for tool in dpkg-buildpackage lintian fakeroot; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps.sh test): skipped"; exit 77; }
done
if ! (cd "$src" && dpkg-checkbuilddeps 2>&1); then
  echo "the package's build dependencies are missing (scripts/deps.sh test): skipped"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The tree as git sees it (committed or not, ignored files left out), or the
# whole folder without its builds when it is no git checkout.
tree=$tmp/seirei-$version
mkdir -p "$tree"
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' _ |
    tar --null -T - -cf -) | tar -xf - -C "$tree"
else
  tar -C "$src" --exclude='./build*' --exclude=./obj-* -cf - . | tar -xf - -C "$tree"
fi

# The tests ran in this very build already: the package's own run of them is
# left out here (DEB_BUILD_OPTIONS=nocheck), the build itself is not.
started=$(date +%s)
(cd "$tree" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc -b) \
  >"$tmp/build.log" 2>&1 || { tail -n 60 "$tmp/build.log"; fail "dpkg-buildpackage"; }
echo "package built in $(( $(date +%s) - started )) s"
deb=$(ls "$tmp"/seirei_"$version"_*.deb)
changes=$(ls "$tmp"/seirei_"$version"_*.changes)

lintian --fail-on error,warning --display-info "$changes" >"$tmp/lintian" 2>&1 ||
  { cat "$tmp/lintian"; fail "lintian"; }
echo "lintian: no error, no warning; its notes:"
sed 's/^/  /' "$tmp/lintian"

dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/contents"
for f in ./usr/games/seirei ./usr/games/seirei-script ./usr/share/games/seirei/dat/item.dat \
         ./usr/share/games/seirei/cg/map.bmp ./usr/share/man/man6/seirei.6.gz \
         ./usr/share/man/man6/seirei-script.6.gz ./usr/share/applications/io.github.seirei.seirei.desktop \
         ./usr/share/metainfo/io.github.seirei.seirei.metainfo.xml ./usr/share/doc/seirei/copyright \
         ./usr/share/icons/hicolor/16x16/apps/seirei.png ./usr/share/icons/hicolor/256x256/apps/seirei.png; do
  grep -qxF "$f" "$tmp/contents" || fail "the package holds no $f"
done
dpkg-deb -f "$deb" Depends | grep -qF 'timgm6mb-soundfont | sf2-soundfont-gm' || fail "Depends: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q 'fonts-ipafont-gothic' || fail "the fonts are not depended on"

# The unpacked game, started headless: it finds its data from /usr/games and
# keeps running until it is told to stop.
root=$tmp/root
dpkg-deb -x "$deb" "$root"
[ "$("$root/usr/games/seirei" --version)" = "seirei $version" ] || fail "seirei --version"
export XDG_DATA_HOME=$tmp/data HOME=$tmp/home SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
mkdir -p "$HOME"
"$root/usr/games/seirei" --mute 2>"$tmp/stderr" &
pid=$!
sleep 2
kill -0 "$pid" 2>/dev/null || { cat "$tmp/stderr"; fail "the packaged game stopped by itself"; }
kill -TERM "$pid"
wait "$pid" || true
echo "package ok: $(basename "$deb")"
