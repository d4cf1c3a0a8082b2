# shellcheck shell=bash disable=SC2034
# Sourced by the benchmark scripts: what they share.

# start_xvfb DIR [XVFB-ARGS...]: a private virtual X server, 1920 × 1080 with
# no window manager, that names its display in DIR/display. Sets xvfb_pid and
# exports DISPLAY; fails when the server did not start.
start_xvfb() {
  local dir=$1
  shift
  exec 3>"$dir/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp "$@" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
  [ -s "$dir/display" ] || { echo "Xvfb did not start"; return 1; }
  DISPLAY=":$(head -n1 "$dir/display")"
  export DISPLAY
}

# game_on_xvfb CLIENT: the checks of a benchmark that starts the real game
# with CLIENT (a build/bench_* program), then a fresh game folder without a
# save in $tmp (removed at exit, with the server) and the server started.
game_on_xvfb() {
  game=build/game/seirei
  client=$1
  [ -x "$game" ] && [ -x "$client" ] || { echo "build the game and its benchmarks first (cmake --build build)"; exit 1; }
  command -v Xvfb >/dev/null || { echo "needs Xvfb (apt-get install xvfb)"; exit 1; }
  tmp=$(mktemp -d)
  xvfb_pid=
  trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$tmp"' EXIT
  cp -r build/game/dat build/game/cg "$game" "$tmp/"
  rm -f "$tmp/dat/my.dat"
  start_xvfb "$tmp" -noreset
}

# seirei-script lines that make a new hero and leave it saved on the map.
new_hero='answer yes
click Button1
type name_e ミオ
answer yes
click Button63'

# For a script that starts several programs on its own server: stop PID, and
# cleanup (the trap's), which stops those in the array pids, last first, then
# the server (xvfb_pid), and removes $tmp.
# Asks a program to end; one that does not (a game showing its goodbye box)
# is killed after three seconds.
stop() {
  kill -TERM "$1" 2>/dev/null || return 0
  for _ in $(seq 30); do
    kill -0 "$1" 2>/dev/null || { wait "$1" 2>/dev/null || true; return 0; }
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
# shellcheck disable=SC2154  # pids and tmp are the calling script's
cleanup() {
  local i
  # The X server goes last, once its clients have gone.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[i]}"; done
  [ -n "$xvfb_pid" ] && stop "$xvfb_pid"
  rm -rf "$tmp"
}

# A over B to two places, "-" when B is 0.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
# The table of a game beside the two floors: CPU (% of a core) and wake-ups/s
# of the game's whole process, its main thread, the X-poll floor and the
# sleep floor, in that order, and their ratios.
figure_table() {
  local g_cpu=$1 g_wake=$2 g_mcpu=$3 g_mwake=$4 p_cpu=$5 p_wake=$6 s_cpu=$7 s_wake=$8
  printf '  %-28s %9s %11s\n' "" "% of core" "wake-ups/s"
  printf '  %-28s %9s %11s\n' "game, whole process" "$g_cpu" "$g_wake"
  printf '  %-28s %9s %11s\n' "game, main thread" "$g_mcpu" "$g_mwake"
  printf '  %-28s %9s %11s\n' "floor: poll X every 10 ms" "$p_cpu" "$p_wake"
  printf '  %-28s %9s %11s\n' "floor: sleep 10 ms" "$s_cpu" "$s_wake"
  echo "  main thread / poll floor: CPU $(ratio "$g_mcpu" "$p_cpu"), wake-ups $(ratio "$g_mwake" "$p_wake")"
  echo "  main thread / sleep floor: CPU $(ratio "$g_mcpu" "$s_cpu"), wake-ups $(ratio "$g_mwake" "$s_wake")"
  echo "  whole process / poll floor: CPU $(ratio "$g_cpu" "$p_cpu")"
}
