#!/usr/bin/env bash
# Runs one fuzzer for SECONDS on its seeds: the kept cases of tests/fuzz/corpus/NAME
# and the files of the built game folder that it reads. Fails when the fuzzer
# finds a crash, a sanitizer report, a leak, a hang or a failed check; the
# input that did it is left in WORK/NAME/ and named on the output.
#   run.sh FUZZER NAME SECONDS GAME_DIR WORK
set -euo pipefail
fuzzer=$1 name=$2 seconds=$3 game=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)

dir=$work/$name
mkdir -p "$dir/corpus" "$dir/seeds"
rm -f "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-* "$dir"/slow-unit-*
case $name in
  table_*) cp "$game/dat/${name#table_}.dat" "$dir/seeds/" ;;
  line_reader | text) cp "$game"/dat/*.dat "$dir/seeds/" ;;
  bmp) cp "$game"/cg/*.bmp "$dir/seeds/" ;;
esac
kept=$here/corpus/$name
[ -d "$kept" ] || kept=

# The malloc limit stands for the memory a hostile file must never cost.
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
  -print_final_stats=1 -artifact_prefix="$dir/" \
  "$dir/corpus" "$dir/seeds" ${kept:+"$kept"} >"$dir/log" 2>&1 || status=$?
grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$dir/log" | sed "s/^/$name: /" || true
if [ $status -ne 0 ]; then
  tail -n 60 "$dir/log"
  ls "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-* 2>/dev/null | sed 's/^/found: /'
  echo "$name: FAILED (log: $dir/log)"
  exit 1
fi
echo "$name: ok"
