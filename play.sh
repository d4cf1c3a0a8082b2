#!/usr/bin/env bash
# Builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh play
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEIREI_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target seirei seirei-script
exec build/game/seirei "$@"
