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
