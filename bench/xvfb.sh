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

# seirei-script lines that make a new hero and leave it saved on the map.
new_hero='answer yes
click Button1
type name_e ミオ
answer yes
click Button63'
