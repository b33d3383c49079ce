#!/usr/bin/env bash
# Checks that the hand-written C++ sources follow .clang-format, as clang-format 14 reads it. The
# class generator's golden copies are generated code and stay as the generator writes them.
#
#   bash scripts/check-format.sh          # names the files that differ and fails if any does
#   bash scripts/check-format.sh --fix    # formats them in place
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' ':!:testing/sample/golden/')
else
  # A copy of the tree without its git history (an archive): the same files, found on disk, with
  # the build folders (/build*/ in .gitignore) left out.
  mapfile -t files < <(find . \( -path ./.git -o -path './build*' -type d -o -path ./testing/sample/golden \) -prune \
    -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
fi
# With no file named, clang-format would read standard input and find nothing wrong.
if [ ${#files[@]} -eq 0 ]; then
  echo "no C++ sources found under $(pwd -P): nothing to check against .clang-format"
  exit 1
fi
if [ "${1:-}" = --fix ]; then
  "$format" -i "${files[@]}"
  exit 0
fi
# One run over every file: each difference is a line "<file>:<line>:<column>: error: ...".
if ! report=$("$format" --dry-run --Werror "${files[@]}" 2>&1); then
  mapfile -t differ < <(grep -oE '^[^ :]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u)
  [ ${#differ[@]} -gt 0 ] || { echo "$report"; exit 1; }  # clang-format failed otherwise: show why
  printf '%s differs from .clang-format\n' "${differ[@]}"
  echo "${#differ[@]} of ${#files[@]} files do not follow .clang-format (bash scripts/check-format.sh --fix formats them)"
  exit 1
fi
echo "${#files[@]} files follow .clang-format"
