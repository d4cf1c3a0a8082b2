#!/usr/bin/env bash
# Exec to music of the real game on a virtual X server, cold (no music cache)
# and warm (the cache the earlier runs left): bench/music_start.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/xvfb.sh
game_on_xvfb build/bench_music_start
export XDG_DATA_HOME="$tmp/data"
"$client" "$tmp/seirei" "$tmp/cache" "${1:-10}"
