#!/usr/bin/env bash
# The page's figures, beside the native game's in the same run: the size of
# what the browser downloads (wasm and data, music included; raw and as a
# server would gzip it), the time from navigation to the start screen in
# headless Chromium from a local server, and the tab's CPU while the start
# screen idles against an empty page's; then the native game's idle CPU
# (bench/idle_cpu.sh) for comparison.
#   bench/web.sh            (needs scripts/deps.sh web, and the native build)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/game/seirei-script ] || { echo "build the native game first (cmake --build build)"; exit 1; }
scripts/web.sh >/dev/null
out=$(mktemp)
python3 tests/web/page_test.py --no-build --script build/game/seirei-script --golden tests/golden \
  --bench "$out" >/dev/null
page=build-web/page
size() { stat -c %s "$1"; }
gz() { gzip -9c "$1" | wc -c; }
total=$(( $(size $page/seirei.wasm) + $(size $page/seirei.data) + $(size $page/seirei.js) + $(size $page/seirei.data.js) ))
total_gz=$(( $(gz $page/seirei.wasm) + $(gz $page/seirei.data) + $(gz $page/seirei.js) + $(gz $page/seirei.data.js) ))
echo "web: seirei.wasm $(size $page/seirei.wasm) B, seirei.data $(size $page/seirei.data) B"
echo "web: all downloaded $total B raw, $total_gz B gzipped (goal: under 15 MB)"
python3 - "$out" <<'PY'
import json, sys
f = json.load(open(sys.argv[1]))
print("web: navigation to the start screen %.2f s (goal: under 2 s)" % f["load_to_start_s"])
print("web: idle CPU, start screen %.3f cores, empty page %.3f cores" %
      (f["idle_cpu_start_screen"], f["idle_cpu_blank_page"]))
print("web: start screen, %d pixels differ from the native picture, by %d levels at most" %
      (f["start_screen_pixels_differing"], f["start_screen_worst_difference"]))
PY
rm -f "$out"
if command -v Xvfb >/dev/null && [ -x build/game/seirei ]; then
  echo "native, same run:"
  bench/idle_cpu.sh 10
fi
