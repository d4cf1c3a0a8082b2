#!/usr/bin/env bash
# CPU and wake-ups of the real game while a battle's messages type, beside the
# two floors of idle_cpu.sh (a program that polls the X connection every
# 10 ms, one that sleeps 10 ms at a time) and two more that send a message
# line's pixels, one character more, every 20 ms (bench/floor/draw_x.c: what
# any window pays to show typing at a 60 Hz display's pace): one polls as the
# first does, one wakes only for its frames. All are measured over the same
# moments under the same virtual X server.
#
# The way to a battle: seirei-script makes a hero and saves it (with 9999 Hp,
# so it outlives a long run; with no reading time after a message, my.speed
# 0, so a turn's messages type back to back), the game continues it in its
# window and bench/battle_typing.cpp plays through the X test extension, led
# by the last message the game's --texthook printed: at the hero's turn
# こうげき, the first technique and the first enemy still standing; N for the
# box that offers the enemy's spirit; otherwise すすむ (into the first dungeon
# again when a step moves no scene: the walk is over).
#
# "While messages type": from each click on the enemy (the turn's start)
# until the message line has rested 0.7 s, the line's pixels are compared
# every 10 ms; the stretches between two changes at most 100 ms apart are
# typing, and the game and the floors are sampled (/proc schedstat and
# context switches) at each change, so only those stretches count (a turn's
# pauses without typing do not). A turn counts only when the technique's
# name was typed in it. The figures are over the sum of the stretches, at
# least SECONDS of them (or what the time allowed gave, said so), over
# several turns and battles; the game runs at its default scale. Comparing
# the line's pixels costs the X server and the driver, not the game.
#
#   bench/battle_typing.sh [seconds]   (default 10 s of typing; SDL_AUDIODRIVER=dummy unless set)
#   SEIREI_PERF=1 bench/battle_typing.sh   also profiles the main thread over the turns (perf;
#                                          SEIREI_PERF=FILE keeps the profile in FILE;
#                                          SEIREI_PERF_OPTS="--call-graph dwarf" for whole stacks)
#   SEIREI_ROUNDS=FILE bench/battle_typing.sh   keeps what each round did in FILE
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-10}
game=${SEIREI_BIN:-build/game/seirei}  # another build to compare: SEIREI_BIN=path
script=build/game/seirei-script
if [ ! -x "$game" ] || [ ! -x "$script" ]; then echo "build the game first (cmake --build build)"; exit 1; fi
command -v Xvfb >/dev/null || { echo "needs Xvfb (apt-get install xvfb)"; exit 1; }
if ! command -v cc >/dev/null || ! command -v c++ >/dev/null; then echo "needs cc and c++"; exit 1; fi
if [ -n "${SEIREI_PERF:-}" ]; then
  command -v perf >/dev/null || { echo "SEIREI_PERF needs perf (apt-get install linux-perf)"; exit 1; }
fi

# shellcheck source=bench/xvfb.sh
. bench/xvfb.sh
tmp=$(mktemp -d)
pids=()  # the X server's clients, and perf
xvfb_pid=
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

cc -O2 -o "$tmp/floor_poll_x" bench/floor/poll_x.c -lX11
cc -O2 -o "$tmp/floor_sleep" bench/floor/sleep.c
cc -O2 -o "$tmp/floor_draw_x" bench/floor/draw_x.c -lX11 -lXext ||
  { echo "bench/floor/draw_x.c did not build (needs libx11-dev and libxext-dev)"; exit 1; }
c++ -O2 -std=c++20 -o "$tmp/battle_typing" bench/battle_typing.cpp -lX11 -l:libXtst.so.6 ||
  { echo "bench/battle_typing.cpp did not build (needs libx11-dev and libxtst6)"; exit 1; }

# Where the controls lie, from the game's own layout (a listing's line is
# NAME  CAPTION  X,Y W×H): the map, a walk, a battle forced by the first
# draws, its attack menu and its targets.
listing=$(printf '%s\n' controls 'answer yes' 'click Button1' 'type name_e mio' 'answer yes' \
  'click Button63' 'wait 100' controls 'click map2' controls 'random 1 1' 'click Button27' controls \
  'click w1_b' controls 'click w1' controls | "$script" -)
rect() {  # NAME: X Y W H of its first line
  awk -v n="$1" '$1 == n {
    for (i = 2; i < NF; ++i) if ($i ~ /^-?[0-9]+,-?[0-9]+$/ && $(i + 1) ~ /^[0-9]+×[0-9]+$/) {
      split($i, p, ","); split($(i + 1), s, "×"); print p[1], p[2], s[1], s[2]; exit
    }
  }' <<<"$listing"
}
centre() { rect "$1" | awk '{ printf "%d,%d\n", $1 + int($3 / 2), $2 + int($4 / 2) }'; }
for c in Button39 map2 Button27 w1_b w1 e1 moji_l point_add_l cg; do
  [ -n "$(rect $c)" ] || { echo "no $c in the layout: cannot reach a battle"; exit 1; }
done
# One point on both すすむ and こうげき: the middle of where they overlap.
step=$(awk '{ x0 = $1 > $5 ? $1 : $5; y0 = $2 > $6 ? $2 : $6
  x1 = $1 + $3 < $5 + $7 ? $1 + $3 : $5 + $7; y1 = $2 + $4 < $6 + $8 ? $2 + $4 : $6 + $8
  if (x1 > x0 && y1 > y0) printf "%d,%d\n", int((x0 + x1) / 2), int((y0 + y1) / 2) }' \
  <<<"$(rect Button27) $(rect w1_b)")
[ -n "$step" ] || { echo "すすむ and こうげき do not overlap: cannot reach a battle this way"; exit 1; }
# The message line without the points label that slides over its foot.
read -r lx ly lw lh <<<"$(rect moji_l)"
read -r _ py _ _ <<<"$(rect point_add_l)"
[ "$py" -gt "$ly" ] && [ "$py" -lt $((ly + lh)) ] && lh=$((py - ly))
technique=$(awk '$1 == "w1" { print $2; exit }' <<<"$listing")
hero=$(awk '$1 == "type" && $2 == "name_e" { print $3 }' <<<"$new_hero")
targets=$(for c in e1 e2 e3 e4; do [ -z "$(rect $c)" ] || centre $c; done | paste -sd' ')

# The hero, saved on the map: its game folder, its own save folder, and
# settings of its own (the window at the default scale).
mkdir -p "$tmp/game" "$tmp/save" "$tmp/config"
cp -r build/game/dat build/game/cg "$tmp/game/"
rm -f "$tmp/game/dat/my.dat"
printf 'game %s\n%s\nset my.speed 0\nset my.max_hp 9999\nset my.hp 9999\nwait 100\nclose\n' \
  "$tmp/game" "$new_hero" >"$tmp/hero.txt"
"$script" "$tmp/hero.txt" >/dev/null
mv "$tmp/game/dat/my.dat" "$tmp/save/my.dat"

# One X server for all three, so they pay the same.
start_xvfb "$tmp"
"$tmp/floor_poll_x" &
poll_pid=$!
pids+=("$poll_pid")
"$tmp/floor_sleep" &
sleep_pid=$!
pids+=("$sleep_pid")
# The line as the game's window shows it: at the largest whole scale that
# fits the server's 1920 × 1080 with room for a frame, as the game chooses.
scale=$(( 1920 / 709 < 1040 / 380 ? 1920 / 709 : 1040 / 380 ))
"$tmp/floor_draw_x" $((lw * scale)) $((lh * scale)) 10 &
draw_pid=$!
pids+=("$draw_pid")
"$tmp/floor_draw_x" $((lw * scale)) $((lh * scale)) 20 &
draw_only_pid=$!
pids+=("$draw_only_pid")
# The game last, so its window lies on top.
XDG_CONFIG_HOME=$tmp/config SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$game" --data-dir "$tmp/game" \
  --save-dir "$tmp/save" --texthook >"$tmp/typed.txt" 2>"$tmp/game.err" &
game_pid=$!
pids+=("$game_pid")

ctl=-
if [ -n "${SEIREI_PERF:-}" ]; then
  mkfifo "$tmp/perf.ctl"
  perf record -q ${SEIREI_PERF_OPTS:--g} -t "$game_pid" -D -1 --control "fifo:$tmp/perf.ctl" -o "$tmp/perf.data" \
    >"$tmp/perf.err" 2>&1 &
  perf_pid=$!
  pids+=("$perf_pid")
  ctl=$tmp/perf.ctl
fi

# In the background, so that a signal to the script is heard at once (the
# cleanup ends the driver too).
"$tmp/battle_typing" "$secs" $((60 + 12 * secs)) "$tmp/typed.txt" "$ctl" "$game_pid" "$poll_pid" \
  "$sleep_pid" "$draw_pid" "$draw_only_pid" "$(centre Button39)" "$(centre map2)" "$step" \
  "$(centre w1)" "$targets" "$lx,$ly,$lw,$lh" "$(rect cg | tr ' ' ,)" "${hero}の攻撃" "$technique" >"$tmp/figures.txt" 2>"$tmp/rounds.txt" &
driver_pid=$!
pids+=("$driver_pid")
status=0
wait "$driver_pid" || status=$?
if [ $status -eq 3 ]; then
  echo "could not reach a battle: no turn typed the technique ${technique} (no figures)"
  echo "the last rounds:"; tail -n 10 "$tmp/rounds.txt" | sed 's/^/  /'
  echo "the last messages typed:"; tail -n 10 "$tmp/typed.txt" | sed 's/^/  /'
  exit 1
fi
if [ $status -ne 0 ]; then
  echo "the run failed (status $status):"
  tail -n 10 "$tmp/rounds.txt" "$tmp/game.err"
  exit 1
fi
[ -z "${SEIREI_ROUNDS:-}" ] || cp "$tmp/rounds.txt" "$SEIREI_ROUNDS"

read -r _ typed turns rounds < <(grep '^typing ' "$tmp/figures.txt")
read -r _ g_ns g_sw gm_ns gm_sw < <(grep '^game ' "$tmp/figures.txt")
read -r _ p_ns p_sw < <(grep '^poll ' "$tmp/figures.txt")
read -r _ s_ns s_sw < <(grep '^sleep ' "$tmp/figures.txt")
read -r _ d_ns d_sw < <(grep '^draw ' "$tmp/figures.txt")
read -r _ o_ns o_sw < <(grep '^draw_only ' "$tmp/figures.txt")
cpu() { awk -v ns="$1" -v s="$typed" 'BEGIN { printf "%.3f", 100 * ns / 1e9 / s }'; }
rate() { awk -v n="$1" -v s="$typed" 'BEGIN { printf "%.1f", n / s }'; }
g_cpu=$(cpu "$g_ns") g_wake=$(rate "$g_sw") g_mcpu=$(cpu "$gm_ns") g_mwake=$(rate "$gm_sw")
p_cpu=$(cpu "$p_ns") p_wake=$(rate "$p_sw") s_cpu=$(cpu "$s_ns") s_wake=$(rate "$s_sw")
d_cpu=$(cpu "$d_ns") d_wake=$(rate "$d_sw") o_cpu=$(cpu "$o_ns") o_wake=$(rate "$o_sw")
echo "battle messages typing, ${typed} s over $turns turns ($rounds rounds) under Xvfb (audio: ${SDL_AUDIODRIVER:-dummy})"
if awk -v t="$typed" -v s="$secs" 'BEGIN { exit !(t < s) }'; then
  echo "  (fewer typing seconds than the $secs asked: the time allowed ran out)"
fi
figure_table "$g_cpu" "$g_wake" "$g_mcpu" "$g_mwake" "$p_cpu" "$p_wake" "$s_cpu" "$s_wake"
printf '  %-28s %9s %11s\n' "floor: poll, a line per 20 ms" "$d_cpu" "$d_wake"
printf '  %-28s %9s %11s\n' "floor: only a line per 20 ms" "$o_cpu" "$o_wake"
echo "  line floors / poll floor: CPU $(ratio "$d_cpu" "$p_cpu"), $(ratio "$o_cpu" "$p_cpu")"
echo "  main thread / line floors: CPU $(ratio "$g_mcpu" "$d_cpu"), $(ratio "$g_mcpu" "$o_cpu")"
echo "  game: $(find "/proc/$game_pid/task" -mindepth 1 -maxdepth 1 | wc -l) threads, peak RSS $(($(awk '/VmHWM/ {print $2}' "/proc/$game_pid/status") / 1024)) MB"
if [ -n "${SEIREI_PERF:-}" ]; then echo "  (measured under perf: its sampling adds to the game's figures)"; fi

if [ -n "${SEIREI_PERF:-}" ]; then
  kill -INT "$perf_pid" 2>/dev/null || true
  wait "$perf_pid" 2>/dev/null || true
  echo "main thread over the turns, by symbol (perf, self time):"
  perf report -i "$tmp/perf.data" --stdio --no-children --sort dso,symbol -g none \
    --percent-limit 0.8 2>/dev/null | grep -v '^#' | grep -v '^$' | sed 's/[ -]*$//' | head -n 30
  if [ "$SEIREI_PERF" != 1 ]; then
    cp "$tmp/perf.data" "$SEIREI_PERF"
    echo "(the profile is kept in $SEIREI_PERF: perf report -i $SEIREI_PERF)"
  fi
fi
