#!/usr/bin/env bash
# A session played in the real window (a new game, a shop, a dungeon, a
# battle, close), driven through the X test extension under the X server in
# DISPLAY and recorded with --record, gives back the same save byte for byte
# when seirei-script plays the recording, and when seirei --replay plays it
# in the window.
#   record_window_test.sh GAME_FOLDER X_PLAY   (run by ctest under with_xvfb.sh)
set -euo pipefail
built=$1
x_play=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The game's own files, no save; the settings and the pictures in a home of our own.
mkdir -p "$tmp/game" "$tmp/save" "$tmp/home"
cp -r "$built/dat" "$built/cg" "$tmp/game/"
rm -f "$tmp/game/dat/my.dat"
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share
seirei=$built/seirei
script=$built/seirei-script

# Where the controls lie, from the game's own layout: a listing's line is
# NAME  CAPTION  X,Y W×H; the point is the centre.
listing=$(printf '%s\n' 'answer yes' controls 'click Button1' controls 'type name_e mio' 'answer yes' \
  'click Button63' 'wait 100' controls 'click Button14' 'wait 500' controls 'click Button21' \
  'wait 500' controls | "$script" -)
at() {
  awk -v n="$1" '$1 == n {
    for (i = 2; i < NF; ++i) if ($i ~ /^-?[0-9]+,-?[0-9]+$/ && $(i + 1) ~ /^[0-9]+×[0-9]+$/) {
      split($i, p, ","); split($(i + 1), s, "×")
      printf "%d %d\n", p[1] + int(s[1] / 2), p[2] + int(s[2] / 2); exit
    }
  }' <<<"$listing"
}
for c in Button1 name_e Button63 Button14 Button21 Button32 Button31 Button15 map2; do
  [ -n "$(at $c)" ] || { echo "no $c in the layout"; exit 1; }
done

# The player: the new game (its boxes answered by Y), a loaf bought at the
# shop (when the money allows), into the first dungeon, steps and attacks (すすむ and こうげき lie on
# one point; the first enemy is clicked when a target is asked; 40 rounds, as
# an encounter is one step in seven and the seed is the clock's), then the
# close button and Enter on the farewell box.
{
  echo "sleep 700"
  echo "click $(at Button1)"; echo "sleep 700"; echo "key y"; echo "sleep 700"
  echo "click $(at name_e)"; echo "sleep 300"
  for k in m i o; do echo "key $k"; echo "sleep 120"; done
  echo "click $(at Button63)"; echo "sleep 700"; echo "key y"; echo "sleep 1500"
  echo "click $(at Button14)"; echo "sleep 800"
  echo "click $(at Button21)"; echo "sleep 800"
  echo "click $(at Button32)"; echo "sleep 800"
  echo "click $(at Button31)"; echo "sleep 600"
  echo "click $(at Button15)"; echo "sleep 600"
  echo "click $(at map2)"; echo "sleep 2500"
  for _ in $(seq 40); do
    echo "click 454 90"; echo "sleep 700"; echo "click 78 46"; echo "sleep 900"
  done
  echo "close"; echo "sleep 1200"
  for _ in 1 2 3 4; do echo "key Return"; echo "sleep 800"; done
} >"$tmp/plan.txt"

"$x_play" "$tmp/plan.txt" -- "$seirei" --record "$tmp/rec.txt" --data-dir "$tmp/game" \
  --save-dir "$tmp/save" --mute --scale 1 2>"$tmp/played.err" ||
  { echo "the played session failed:"; cat "$tmp/played.err" "$tmp/rec.txt"; exit 1; }
[ -s "$tmp/save/my.dat" ] || { echo "the played session left no save"; cat "$tmp/rec.txt"; exit 1; }
grep -q '^at [0-9]* text m$' "$tmp/rec.txt" || { echo "no typed name recorded"; cat "$tmp/rec.txt"; exit 1; }
grep -q '^at [0-9]* close$' "$tmp/rec.txt" || { echo "no close recorded"; cat "$tmp/rec.txt"; exit 1; }

# Headless: the recording in a copy of the game folder without a save.
mkdir -p "$tmp/again"
cp -r "$built/dat" "$built/cg" "$tmp/again/"
rm -f "$tmp/again/dat/my.dat"
{ echo "game $tmp/again"; cat "$tmp/rec.txt"; } >"$tmp/replay.txt"
"$script" "$tmp/replay.txt" >"$tmp/replay.out"
# The new hero's money is random (0 to 99 円): the loaf is bought, or refused for want of money.
grep -qE 'を購入した|お金が足りないヨ' "$tmp/replay.out" ||
  { echo "no shop visit in the session"; cat "$tmp/replay.out"; exit 1; }
grep -q '現れた' "$tmp/replay.out" || { echo "no battle in the session"; cat "$tmp/replay.out"; exit 1; }
cmp "$tmp/save/my.dat" "$tmp/again/dat/my.dat" ||
  { echo "seirei-script's replay left another save"; diff <(tr '\r' '\n' <"$tmp/save/my.dat") \
    <(tr '\r' '\n' <"$tmp/again/dat/my.dat") | head -20; exit 1; }

# In the window, five times faster: it ends itself with the recorded close.
printf 'sleep 100\n' >"$tmp/none.txt"
"$x_play" "$tmp/none.txt" -- "$seirei" --replay "$tmp/rec.txt" --replay-speed 5 --data-dir "$tmp/game" \
  --mute --scale 1 2>"$tmp/replayed.err" ||
  { echo "the window's replay failed:"; cat "$tmp/replayed.err"; exit 1; }
saved=$(sed -n 's/^seirei: the replay.s save is "\(.*\)"$/\1/p' "$tmp/replayed.err")
[ -n "$saved" ] && [ -f "$saved" ] || { echo "the window's replay names no save:"; cat "$tmp/replayed.err"; exit 1; }
trap 'rm -rf "$tmp" "$(dirname "$saved")"' EXIT
cmp "$tmp/save/my.dat" "$saved" || { echo "seirei --replay left another save"; exit 1; }
echo "the window's session, $(grep -c '^at ' "$tmp/rec.txt") inputs, replays to the same save headless and in the window"
