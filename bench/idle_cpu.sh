#!/usr/bin/env bash
# CPU and wake-ups of the real game idling at the start screen (with and
# without a game controller connected) and on the map, beside the floor
# measured in the same run and under the same virtual X server: a
# program that only polls the X connection with a 10 ms timeout
# (bench/floor/poll_x.c) and one that only sleeps 10 ms at a time
# (bench/floor/sleep.c). Figures on a shared machine vary; the ratios to the
# floor are what to compare.
# Also the opening scroll, the one screen that moves by itself.
#   bench/idle_cpu.sh [seconds]      (default 10; SDL_AUDIODRIVER=dummy unless set)
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-10}
game=${SEIREI_BIN:-build/game/seirei}  # another build to compare: SEIREI_BIN=path
[ -x "$game" ] || { echo "build the game first (./play.sh or cmake --build build)"; exit 1; }
command -v Xvfb >/dev/null || { echo "needs Xvfb (apt-get install xvfb)"; exit 1; }
command -v cc >/dev/null || { echo "needs a C compiler for the floor programs"; exit 1; }

. bench/xvfb.sh
tmp=$(mktemp -d)
pids=()  # the X server's clients
xvfb_pid=
trap cleanup EXIT

cc -O2 -o "$tmp/floor_poll_x" bench/floor/poll_x.c -lX11
cc -O2 -o "$tmp/floor_sleep" bench/floor/sleep.c
mkdir "$tmp/game"
cp -r build/game/dat build/game/cg "$tmp/game/" 2>/dev/null || true
rm -f "$tmp/game/dat/my.dat"
cp "$game" "$tmp/game/"

# One X server for all three, so they pay the same.
start_xvfb "$tmp"

"$tmp/floor_poll_x" &
poll_pid=$!
pids+=($poll_pid)
"$tmp/floor_sleep" &
sleep_pid=$!
pids+=($sleep_pid)

# CPU time (ns, from the scheduler) and context switches (each a wake-up or
# a preemption), for a whole process and for its main thread
ticks() { awk '{print $1}' "/proc/$1/task/$2/schedstat"; }
switches() {
  awk '/^(non)?voluntary_ctxt_switches/ {s += $2} END {print s}' "/proc/$1/task/$2/status"
}
sample() {
  local pid=$1 t=0 s=0 task
  for task in /proc/"$pid"/task/*; do
    task=${task##*/}
    t=$((t + $(ticks "$pid" "$task"))) s=$((s + $(switches "$pid" "$task")))
  done
  echo "$t $s $(ticks "$pid" "$pid") $(switches "$pid" "$pid") $(ls /proc/"$pid"/task | wc -l)"
}
declare -A before after
figures() {  # cpu% wakeups/s main-cpu% main-wakeups/s threads
  read -r t0 s0 mt0 ms0 _ <<<"${before[$1]}"
  read -r t1 s1 mt1 ms1 n <<<"${after[$1]}"
  awk -v t=$((t1 - t0)) -v s=$((s1 - s0)) -v mt=$((mt1 - mt0)) -v ms=$((ms1 - ms0)) \
    -v n="$n" -v secs="$secs" \
    'BEGIN { printf "%.3f %.1f %.3f %.1f %d\n", 100 * t / 1e9 / secs, s / secs, 100 * mt / 1e9 / secs, ms / secs, n }'
}

# The game and both floors over the same seconds.
measure() {
  local what=$1 game_pid=$2 p
  for p in $game_pid $poll_pid $sleep_pid; do
    kill -0 "$p" 2>/dev/null || { echo "a program did not start"; exit 1; }
  done
  for p in $game_pid $poll_pid $sleep_pid; do before[$p]=$(sample "$p"); done
  sleep "$secs"
  for p in $game_pid $poll_pid $sleep_pid; do after[$p]=$(sample "$p"); done
  local rss g_cpu g_wake g_mcpu g_mwake g_threads p_cpu p_wake s_cpu s_wake
  rss=$(awk '/VmHWM/ {print $2}' /proc/$game_pid/status)
  read -r g_cpu g_wake g_mcpu g_mwake g_threads <<<"$(figures $game_pid)"
  read -r p_cpu p_wake _ _ _ <<<"$(figures $poll_pid)"
  read -r s_cpu s_wake _ _ _ <<<"$(figures $sleep_pid)"
  echo "idle on the $what, ${secs} s under Xvfb (audio: ${SDL_AUDIODRIVER:-dummy})"
  figure_table "$g_cpu" "$g_wake" "$g_mcpu" "$g_mwake" "$p_cpu" "$p_wake" "$s_cpu" "$s_wake"
  echo "  game: $g_threads threads, peak RSS $((rss / 1024)) MB"
}

# The start screen, its music playing.
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$tmp/game/seirei" >/dev/null 2>&1 &
game_pid=$!
pids+=($game_pid)
sleep 3  # start-up over, the start screen shown
measure "start screen" $game_pid
stop $game_pid

# The opening scroll (a step every 10 ms, about ten seconds long: measured
# over at most eight of them), started with a click on オープニング.
if c++ -O2 -std=c++20 -o "$tmp/xclick" bench/xclick.cpp -lX11 -l:libXtst.so.6 2>/dev/null; then
  rm -f "$tmp/game/dat/my.dat"
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$tmp/game/seirei" >/dev/null 2>&1 &
  game_pid=$!
  pids+=($game_pid)
  sleep 3
  "$tmp/xclick" 352 296  # オープニング
  sleep 0.3
  all_secs=$secs
  secs=$((secs < 8 ? secs : 8))
  measure "opening" $game_pid
  secs=$all_secs
  stop $game_pid
else
  echo "(the opening is left out: it needs libXtst)"
fi

# The same with a game controller plugged in: a virtual one, attached as SDL
# starts (bench/virtual_pad.c, preloaded), for the machines that have none.
if cc -O2 -shared -fPIC -o "$tmp/virtual_pad.so" bench/virtual_pad.c \
  $(pkg-config --cflags --libs sdl2) -ldl 2>/dev/null; then
  LD_PRELOAD="$tmp/virtual_pad.so" SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
    "$tmp/game/seirei" >/dev/null 2>&1 &
  game_pid=$!
  pids+=($game_pid)
  sleep 3
  measure "start screen, a controller connected" $game_pid
  stop $game_pid
else
  echo "(the controller is left out: bench/virtual_pad.c needs libsdl2-dev)"
fi

# The map: a hero saved by the script tool, continued with a click.
script=build/game/seirei-script
if [ -x "$script" ] && c++ -O2 -std=c++20 -o "$tmp/xclick" bench/xclick.cpp -lX11 -l:libXtst.so.6 2>/dev/null; then
  rm -f "$tmp/game/dat/my.dat"
  printf 'game %s\n%s\nwait 100\nclose\n' "$tmp/game" "$new_hero" >"$tmp/new_hero.txt"
  "$script" "$tmp/new_hero.txt" >/dev/null
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$tmp/game/seirei" >/dev/null 2>&1 &
  game_pid=$!
  pids+=($game_pid)
  sleep 3
  "$tmp/xclick" 352 200  # コンティニュー
  sleep 2
  measure "map" $game_pid
else
  echo "(the map is left out: it needs build/game/seirei-script and libXtst)"
fi
