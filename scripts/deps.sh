#!/usr/bin/env bash
# Makes sure the Debian packages the game needs are installed. As root it
# installs what is missing with apt-get; as another user it prints the one
# command to run and stops.
set -euo pipefail

packages_play=(g++ cmake make pkg-config python3
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libsdl2-image-dev libfontconfig-dev libx11-dev
  libxext-dev libxrender-dev
  libfluidsynth-dev libinih-dev fonts-ipafont-gothic fonts-ipafont-mincho timgm6mb-soundfont)
# clang with its libFuzzer runtime builds the fuzzers of tests/fuzz;
# desktop-file-validate checks the menu entry the install puts in place;
# xvfb and x11-utils (xprop): the real window's test and the first-frame benchmark.
# clang-format: the formatting check.
# appstream (appstreamcli) validates the store's description, man-db the manual
# pages; dpkg-dev, debhelper, fakeroot and lintian build and check the Debian
# package.
packages_test=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-format desktop-file-utils
  xvfb x11-utils appstream man-db dpkg-dev debhelper fakeroot lintian)

# The web build (scripts/web.sh): Debian's emscripten, the tools that fetch
# and unpack Debian's sources of SDL2, FreeType and SDL2_ttf, FluidSynth and
# the Vorbis encoder for the music rendered once, fonttools to cut the fonts
# to the characters CP932 holds, Chromium for the page's test.
packages_web=(emscripten dpkg-dev fluidsynth vorbis-tools python3-fonttools chromium)

want=("${packages_play[@]}")
if [ "${1:-}" = test ]; then want+=("${packages_test[@]}"); fi
if [ "${1:-}" = web ]; then want+=("${packages_web[@]}"); fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  apt-get install -y -qq "${missing[@]}"
else
  echo "Some packages are missing. Run:"
  echo "  sudo apt-get install ${missing[*]}"
  exit 1
fi
