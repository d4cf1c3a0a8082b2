#!/usr/bin/env bash
# Builds everything and runs every test: once in a normal build (with the
# install and the Debian package), once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzzers.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh test
jobs=$(nproc)
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen

# Tests and benchmarks on, whatever ./play.sh left in the cache.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEIREI_TESTS=ON -DSEIREI_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSEIREI_SANITIZE=ON -DSEIREI_TESTS=ON >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"

# The fuzzers, a few seconds each, on the file readers (scripts/fuzz.sh runs them longer).
if command -v clang++ >/dev/null; then
  cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DSEIREI_FUZZ=ON -DSEIREI_FUZZ_SECONDS=5 >/dev/null
  cmake --build build-fuzz -j"$jobs"
  ctest --test-dir build-fuzz --output-on-failure -j"$jobs"
fi
echo "All tests passed."
