#!/usr/bin/env bash
# Exec to music of the real game on a virtual X server, cold (no music cache)
# and warm (the cache the earlier runs left): bench/music_start.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
game=build/game/seirei
client=build/bench_music_start
[ -x "$game" ] && [ -x "$client" ] || { echo "build the game and its benchmarks first (cmake --build build)"; exit 1; }
command -v Xvfb >/dev/null || { echo "needs Xvfb (apt-get install xvfb)"; exit 1; }
. bench/xvfb.sh
tmp=$(mktemp -d)
xvfb_pid=
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$tmp"' EXIT
cp -r build/game/dat build/game/cg "$game" "$tmp/"
rm -f "$tmp/dat/my.dat"
start_xvfb "$tmp" -noreset
export XDG_DATA_HOME="$tmp/data"
"$client" "$tmp/seirei" "$tmp/cache" "${1:-10}"
