#!/usr/bin/env bash
# CPU used by the real game idling at the start screen for 10 seconds, under
# a virtual X server, as a share of one core.
set -euo pipefail
cd "$(dirname "$0")/.."
game=build/game/seirei
[ -x "$game" ] || { echo "build the game first (./play.sh or cmake --build build)"; exit 1; }
command -v xvfb-run >/dev/null || { echo "needs xvfb (apt-get install xvfb)"; exit 1; }
tmp=$(mktemp -d)
cp -r build/game/dat build/game/cg "$tmp/" 2>/dev/null || true
rm -f "$tmp/dat/my.dat"
cp "$game" "$tmp/"
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} xvfb-run -a "$tmp/seirei" & runner=$!
sleep 3
pid=$(pgrep -n -f "$tmp/seirei" || true)
[ -n "$pid" ] || { echo "the game did not start"; kill $runner 2>/dev/null; exit 1; }
tick=$(getconf CLK_TCK)
read -r u0 s0 < <(awk '{print $14, $15}' /proc/$pid/stat)
sleep 10
read -r u1 s1 < <(awk '{print $14, $15}' /proc/$pid/stat)
kill -TERM "$pid" 2>/dev/null || true
wait $runner 2>/dev/null || true
rm -rf "$tmp"
awk -v d=$(( (u1 - u0) + (s1 - s0) )) -v t="$tick" 'BEGIN { printf "idle CPU over 10 s: %.2f%% of one core\n", 100 * d / t / 10 }'
