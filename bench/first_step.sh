#!/usr/bin/env bash
# A new hero's first click on すすむ in the real game on a virtual X server (no
# window manager): from the click to the first change of the scene picture
# and to the end of the step's animation (the picture still for a second),
# each run in a fresh process with the same new hero's save.
#   bench/first_step.sh [RUNS [OPTIONS]]   (default 10 runs; SDL_AUDIODRIVER=dummy unless set)
# OPTIONS go to build/bench_first_step: --poll US (how often the picture is
# read, default 250), --quiet MS (how long still counts as the end, 1000).
# FIRST_STEP_DUMP=file.ppm keeps the window as it was when a run failed.
# Another build to compare: SEIREI_BIN=path (its seirei-script beside it is used
# when there is one).
set -euo pipefail
cd "$(dirname "$0")/.."
game=${SEIREI_BIN:-build/game/seirei}
script=$(dirname "$game")/seirei-script
[ -x "$script" ] || script=build/game/seirei-script
client=build/bench_first_step
if ! [ -x "$game" ] || ! [ -x "$script" ] || ! [ -x "$client" ]; then
  echo "build the game and its benchmarks first (cmake --build build; bench_first_step needs libXtst and libxext-dev)"
  exit 1
fi
command -v Xvfb >/dev/null || { echo "needs Xvfb (apt-get install xvfb)"; exit 1; }

. bench/xvfb.sh
tmp=$(mktemp -d)
xvfb_pid=
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$tmp"' EXIT

# The new hero, saved on the map by the script tool in a copy of the game folder.
mkdir "$tmp/game" "$tmp/save"
cp -r "$(dirname "$game")/dat" "$(dirname "$game")/cg" "$tmp/game/"
rm -f "$tmp/game/dat/my.dat"
printf 'game %s\n%s\nwait 100\nclose\n' "$tmp/game" "$new_hero" >"$tmp/save.txt"
"$script" "$tmp/save.txt" >/dev/null
cp "$tmp/game/dat/my.dat" "$tmp/hero.dat"

# Where the buttons lie, from the same layout: the centre of each control.
# A line of the listing: NAME  CAPTION  X,Y W×H [(under OTHER)].
place() {  # NAME centre|area < listing
  awk -v n="$1" -v what="$2" '$1 == n {
    for (i = 2; i < NF; ++i) if ($i ~ /^-?[0-9]+,-?[0-9]+$/ && $(i + 1) ~ /^[0-9]+×[0-9]+$/) {
      split($i, p, ","); split($(i + 1), s, "×")
      if (what == "centre") printf "%d,%d\n", p[1] + int(s[1] / 2), p[2] + int(s[2] / 2)
      else printf "%d,%d,%d,%d\n", p[1], p[2], s[1], s[2]
      exit
    }
  }'
}
printf 'game %s\ncontrols\n' "$tmp/game" | "$script" - >"$tmp/start.txt"
printf '%s\ncontrols\nclick map2\ncontrols\n' "$new_hero" | "$script" - >"$tmp/walk.txt"
go_on=$(place Button39 centre <"$tmp/start.txt")
dest=$(sed -n '/^msg: .*侵入した/q;p' "$tmp/walk.txt" | place map2 centre)
step=$(place Button27 centre <"$tmp/walk.txt")
scene=$(place cg area <"$tmp/walk.txt")
if [ -z "$go_on" ] || [ -z "$dest" ] || [ -z "$step" ] || [ -z "$scene" ]; then
  echo "could not find コンティニュー, the first dungeon, すすむ or the scene in the layout"
  exit 1
fi

start_xvfb "$tmp" -noreset
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} XDG_DATA_HOME="$tmp/data"

runs=${1:-10}
shift $(($# > 0 ? 1 : 0))
"$client" --runs "$runs" "$@" --continue "$go_on" --dest "$dest" --step "$step" --scene "$scene" \
  --fresh "$tmp/hero.dat" "$tmp/save/my.dat" -- "$game" --save-dir "$tmp/save"
