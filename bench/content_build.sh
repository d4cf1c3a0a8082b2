#!/usr/bin/env bash
# How long the content pipeline takes to build a fresh game folder (tables,
# pictures, waves, music), and a rebuild that has nothing to do.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
t0=$(date +%s.%N)
python3 tools/build_content.py --out "$out" -q
t1=$(date +%s.%N)
python3 tools/build_content.py --out "$out" -q
t2=$(date +%s.%N)
echo "content build: $(echo "$t1 - $t0" | bc) s fresh, $(echo "$t2 - $t1" | bc) s with nothing to do"
