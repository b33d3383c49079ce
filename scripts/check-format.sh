#!/usr/bin/env bash
# Checks that the hand-written C++ sources follow .clang-format, as clang-format 14 reads it. The
# class generator's golden copies are generated code and stay as the generator writes them.
#
#   bash scripts/check-format.sh          # names the files that differ and fails if any does
#   bash scripts/check-format.sh --fix    # formats them in place
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' ':!:testing/sample/golden/')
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
