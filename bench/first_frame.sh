#!/usr/bin/env bash
# Exec to first frame of the real game on a virtual X server (no window
# manager), from a fresh game folder: bench/first_frame.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/xvfb.sh
game_on_xvfb build/bench_first_frame
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} XDG_DATA_HOME="$tmp/data"
"$client" "$tmp/seirei" "${1:-10}"
