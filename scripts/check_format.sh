#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what clang-format makes of
# it with the project's .clang-format. With arguments, checks only those files
# (e.g. the files a change touched: scripts/check_format.sh $(git diff --name-only main)).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed: formatting not checked" >&2
  exit 0
fi
if [ $# -gt 0 ]; then
  files=()
  for f in "$@"; do
    case "$f" in *.cpp | *.h | *.c) [ -f "$f" ] && files+=("$f") ;; esac
  done
else
  mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.c')
fi
[ ${#files[@]} -eq 0 ] && exit 0
bad=()
for f in "${files[@]}"; do
  if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then bad+=("$f"); fi
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "Not formatted (run clang-format -i on them):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "formatting ok: ${#files[@]} files"
