#!/usr/bin/env bash
# Builds the game and starts it. Needs only the play packages: install them
# once with `sudo scripts/deps.sh play`, then run ./play.sh as yourself.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh play

# Run as root in a user's copy (sudo ./play.sh): the packages are in place now;
# the build and the game are that user's, so that neither the build folder nor
# the save ends up belonging to root.
owner=$(stat -c %U .)
if [ "$(id -u)" -eq 0 ] && [ "$owner" != root ]; then
  echo "play.sh: building and playing as $owner, who owns this folder"
  exec runuser -u "$owner" -- ./play.sh "$@"
fi

# A build folder left by root earlier cannot be built in.
for f in build build/CMakeCache.txt build/game; do
  if [ -e "$f" ] && [ ! -w "$f" ]; then
    echo "play.sh: $f belongs to $(stat -c %U "$f") (made by an earlier run as root) and cannot be written." >&2
    echo "Remove it once with: sudo rm -rf build" >&2
    exit 1
  fi
done

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEIREI_TESTS=OFF -DSEIREI_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target seirei seirei-script
exec build/game/seirei "$@"
