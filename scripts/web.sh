#!/usr/bin/env bash
# Builds the game for the browser into build-web/page/: index.html beside
# seirei.js, seirei.wasm and seirei.data, servable by any static server
# (python3 -m http.server -d build-web/page). Only Debian's packages are
# used: Debian's emscripten, and SDL2, FreeType, HarfBuzz and SDL2_ttf built
# for the web from Debian's own source packages (apt-get source). Everything is
# cached under build-web/; a second run redoes only what changed.
#
#   scripts/web.sh            build the page
#   scripts/web.sh --check    exit 0 when the web build's tools are installed, else 1
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-web
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

tools=(emcc em++ emcmake python3 cmake fluidsynth oggenc dpkg-source)
modules_ok() { /usr/bin/python3 -c 'import fontTools.subset' 2>/dev/null; }
missing_tool() {
  for t in "${tools[@]}"; do command -v "$t" >/dev/null || { echo "$t"; return 0; }; done
  return 1
}
if [ "${1:-}" = --check ]; then
  if missing_tool >/dev/null || ! modules_ok; then exit 1; fi
  exit 0
fi
scripts/deps.sh web
if t=$(missing_tool); then echo "web.sh: $t is missing (scripts/deps.sh web installs it)" >&2; exit 1; fi
modules_ok || { echo "web.sh: python3-fonttools is missing (scripts/deps.sh web installs it)" >&2; exit 1; }

mkdir -p "$out"
# Debian's emscripten keeps its libraries in a frozen cache, complete for
# what the game links (no port is used: SDL2 and its friends are built
# here). Our own config names the node that runs the compiler's tools and
# where Debian keeps acorn for them.
export EM_CONFIG=$out/emscripten.config
cat > "$EM_CONFIG.new" <<CONFIG
EMSCRIPTEN_ROOT = '/usr/share/emscripten'
LLVM_ROOT = '/usr/bin'
BINARYEN_ROOT = '/usr'
NODE_JS = '$(command -v node)'
FROZEN_CACHE = True
CACHE = '/usr/share/emscripten/cache'
LLVM_ADD_VERSION = '14'
CLANG_ADD_VERSION = '14'
CONFIG
mv "$EM_CONFIG.new" "$EM_CONFIG"
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# --- Debian's sources of SDL2, FreeType, HarfBuzz and SDL2_ttf
src=$out/src
sources=(libsdl2 freetype harfbuzz libsdl2-ttf)
if [ "$(cat "$src/fetched" 2>/dev/null)" != "${sources[*]}" ]; then
  mkdir -p "$src"
  if ! apt-get source --print-uris "${sources[@]}" >/dev/null 2>&1; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "web.sh: apt has no source lines (deb-src); run this once as root to add them" >&2
      exit 1
    fi
    echo "Adding Debian's source lines: /etc/apt/sources.list.d/seirei-src.sources"
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    cat > /etc/apt/sources.list.d/seirei-src.sources <<LIST
# Source packages for seirei's web build (scripts/web.sh).
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
LIST
    apt-get -o DPkg::Lock::Timeout=600 update -qq
  fi
  for s in "${sources[@]}"; do
    [ -n "$(find "$src" -maxdepth 1 -type d -name "$s-[0-9]*")" ] || (cd "$src" && apt-get source -qq "$s")
  done
  echo "${sources[*]}" > "$src/fetched"
fi
one_dir() { find "$src" -maxdepth 1 -type d -name "$1-[0-9]*" | sort | tail -n 1; }

# --- SDL2, FreeType, HarfBuzz, SDL2_ttf for the web, as static libraries.
# A library is built again when its source or its options change.
prefix=$out/prefix
deps=$out/deps
mkdir -p "$deps"
build_dep() {  # name source-dir cmake-options...
  local name=$1 dir=$2
  shift 2
  [ "$(cat "$deps/$name.done" 2>/dev/null)" = "$dir $*" ] && return 0
  echo "Building $name for the web from $(basename "$dir")"
  emcmake cmake -S "$dir" -B "$deps/$name" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" "$@" >"$deps/$name.log" 2>&1 &&
    cmake --build "$deps/$name" -j"$jobs" >>"$deps/$name.log" 2>&1 &&
    cmake --install "$deps/$name" >>"$deps/$name.log" 2>&1 ||
    { echo "web.sh: building $name failed; see $deps/$name.log" >&2; tail -n 20 "$deps/$name.log" >&2; exit 1; }
  echo "$dir $*" > "$deps/$name.done"
}
# One change to Debian's SDL2 for the page (web/sdl2-blend-as-x86.patch): its
# portable blender rounds as its x86 one, the Linux game's, does, so that the
# glyphs' edges come out the same.
sdl_dir=$(one_dir libsdl2)
if ! cmp -s web/sdl2-blend-as-x86.patch "$sdl_dir/.seirei.patch"; then
  if [ -f "$sdl_dir/.seirei.patch" ]; then patch -d "$sdl_dir" -p1 -R -s < "$sdl_dir/.seirei.patch"; fi
  patch -d "$sdl_dir" -p1 -s < web/sdl2-blend-as-x86.patch ||
    { echo "web.sh: web/sdl2-blend-as-x86.patch does not apply to $sdl_dir" >&2; exit 1; }
  cp web/sdl2-blend-as-x86.patch "$sdl_dir/.seirei.patch"
  rm -f "$deps/sdl2.done"
fi
build_dep sdl2 "$sdl_dir" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
build_dep freetype "$(one_dir freetype)" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON \
  -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# HarfBuzz places the glyphs as it does for Debian's SDL2_ttf on Linux; its
# own Unicode tables stand in for GLib's.
build_dep harfbuzz "$(one_dir harfbuzz)" -DBUILD_SHARED_LIBS=OFF -DHB_HAVE_FREETYPE=ON \
  -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF
build_dep sdl2_ttf "$(one_dir libsdl2-ttf)" -DBUILD_SHARED_LIBS=OFF -DSDL2TTF_VENDORED=OFF \
  -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF

# --- the game
emcmake cmake -S web -B "$out/game" -DSEIREI_WEB_PREFIX="$prefix" >"$out/game.log" 2>&1 ||
  { cat "$out/game.log" >&2; exit 1; }
cmake --build "$out/game" -j"$jobs"

# --- the data file: tables, pictures, effects, the music rendered, the fonts
content=$out/content
python3 tools/build_content.py --out "$content/game"
python3 tools/web_music.py "$content/game/dat" "$content/music"
# The fonts cut to the characters CP932 holds (all the game can draw; the
# composition of a name shows the rest, which the name box refuses anyway),
# outlines and hinting kept as they are.
mkdir -p "$content/fonts"
python3 tools/cp932_table.py --unicodes "$content/cp932-unicodes.txt"
for f in /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf /usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf \
  /usr/share/fonts/opentype/ipafont-mincho/ipam.ttf; do
  cut=$content/fonts/$(basename "$f")
  [ "$cut" -nt "$f" ] && [ "$cut" -nt tools/cp932_table.py ] && continue
  /usr/bin/python3 -m fontTools.subset "$f" --unicodes-file="$content/cp932-unicodes.txt" \
    --output-file="$cut.part" --hinting --notdef-outline --name-IDs='*' --name-languages='*' \
    --layout-features='*' --glyph-names --legacy-kern
  mv "$cut.part" "$cut"
done
pack=$content/pack
rm -rf "$pack" && mkdir -p "$pack/game/dat" "$pack/game/cg"
cp "$content"/game/dat/*.dat "$content"/game/dat/*.wav "$content"/music/*.ogg "$pack/game/dat/"
rm -f "$pack/game/dat/my.dat"
cp "$content"/game/cg/*.bmp "$pack/game/cg/"
cp -r "$content/fonts" "$pack/fonts"
python3 tools/web_pack.py "$pack"

page=$out/page
mkdir -p "$page"
(cd "$pack" && python3 /usr/share/emscripten/tools/file_packager.py "$page/seirei.data" \
  --preload game@/game fonts@/fonts --js-output="$page/seirei.data.js" --no-node >/dev/null)
cp "$out/game/seirei.js" "$out/game/seirei.wasm" web/index.html web/page.css web/page.js "$page/"
mkdir -p "$page/licenses"
cp /usr/share/doc/fonts-ipafont-gothic/copyright "$page/licenses/IPA-fonts.txt"
cp "$(one_dir libsdl2)/LICENSE.txt" "$page/licenses/SDL2.txt"
cp "$(one_dir libsdl2-ttf)/LICENSE.txt" "$page/licenses/SDL2_ttf.txt"
cp "$(one_dir freetype)/docs/FTL.TXT" "$page/licenses/FreeType.txt"
cp "$(one_dir harfbuzz)/COPYING" "$page/licenses/HarfBuzz.txt"
echo "The page is in build-web/page/ (serve it: python3 -m http.server -d build-web/page 8000)"
