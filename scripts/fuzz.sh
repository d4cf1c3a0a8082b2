#!/usr/bin/env bash
# Builds the fuzzers (clang, libFuzzer, ASan + UBSan) in build-fuzz/ and runs
# them all in parallel for SECONDS each (default 60); a long run is
#   scripts/fuzz.sh 3600
# What they find stays in build-fuzz/fuzz-work/NAME/ (crash-*, leak-*, oom-*,
# timeout-*); the corpus each one grew stays there too and seeds the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=$(nproc)
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DSEIREI_FUZZ=ON \
  -DSEIREI_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build build-fuzz -j"$jobs"
exec ctest --test-dir build-fuzz --output-on-failure -j"$jobs" --timeout $((seconds + 300))
