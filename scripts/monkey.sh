#!/usr/bin/env bash
# Plays EVENTS random events (default 200000) on the headless game under
# AddressSanitizer and UndefinedBehaviorSanitizer, split over parallel
# monkeys with the seeds FIRST_SEED, FIRST_SEED + 1, ... (default 1):
#   scripts/monkey.sh 1000000 [FIRST_SEED]
# A failing monkey prints its seed and event; `build-asan/game/seirei-monkey
# --seed S --events N --log` replays it with every event listed.
set -euo pipefail
cd "$(dirname "$0")/.."
events=${1:-200000}
first=${2:-1}
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSEIREI_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs" --target seirei-monkey >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
start=$(date +%s.%N)
pids=()
for ((k = 0; k < jobs; k++)); do
  build-asan/game/seirei-monkey --seed $((first + k)) --events $(((events + jobs - 1) / jobs)) \
    >"$out/$k" 2>&1 &
  pids+=($!)
done
failed=0
for ((k = 0; k < jobs; k++)); do
  wait "${pids[$k]}" || failed=1
  cat "$out/$k"
done
end=$(date +%s.%N)
played=$(grep -ho 'seed [0-9]*, [0-9]* events' "$out"/* | awk '{s += $3} END {print s + 0}')
awk -v n="$played" -v a="$start" -v b="$end" -v j="$jobs" \
  'BEGIN {printf "monkeys: %d events in %.1f s on %d monkeys (%.0f a second)\n", n, b - a, j, n / (b - a)}'
exit $failed
