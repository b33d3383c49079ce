#!/usr/bin/env bash
# Builds libraries from two copies of the working tree in folders of different names, and checks
# that each library's two archives are identical, name no folder of the build machine, and name a
# source from the tree's root. By default: kelvo_runtime, whose log records carry their source
# location ("kelvo.runtime/Object.cpp"), and kelvo_math_d, whose debug information names the
# sources the class generator wrote into the build tree ("bundles/Math/generated/MathGenerated.cpp").
#
#   bash scripts/check-reproducible.sh [<library target>=<source named in it>...]
set -euo pipefail
cd "$(dirname "$0")/.."
checks=("$@")
[ ${#checks[@]} -gt 0 ] ||
  checks=(kelvo_runtime=kelvo.runtime/Object.cpp kelvo_math_d=bundles/Math/generated/MathGenerated.cpp)
for check in "${checks[@]}"; do
  # An empty source name would be found in any archive.
  if ! [[ $check =~ ^[^=]+=.+$ ]]; then
    echo "expected <library target>=<source named in it>, got '$check'"
    exit 1
  fi
done
targets=("${checks[@]%%=*}")

# The tree's files: in a git checkout those git knows and does not ignore; in a copy without its
# git history (an archive), every file but those .gitignore names (build folders, Python's byte code).
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  mapfile -d '' -t files < <(git ls-files -z --cached --others --exclude-standard)
else
  mapfile -d '' -t files < <(find . \( -path ./.git -o -path './build*' -type d -o -name __pycache__ \) -prune \
    -o -type f ! -name '*.pyc' -print0)
fi
if [ ! -f CMakeLists.txt ] || [ ${#files[@]} -eq 0 ]; then
  echo "no CMake project under $(pwd -P) to build"
  exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
folders=("$scratch/one" "$scratch/second-copy")
for folder in "${folders[@]}"; do
  mkdir -p "$folder/src"
  cp --parents -t "$folder/src" "${files[@]}"
  cmake -S "$folder/src" -B "$folder/build" -G Ninja -DKELVO_BUILD_TESTS=OFF -DKELVO_BUILD_BENCHMARKS=OFF \
    -DKELVO_BUILD_EXAMPLES=OFF -DKELVO_BUILD_PYTHON=OFF >/dev/null
  cmake --build "$folder/build" --target "${targets[@]}" >/dev/null
done

failed=0
for check in "${checks[@]}"; do
  target=${check%%=*}
  named=${check#*=}
  one=$(find "${folders[0]}/build" -name "lib$target.a")
  two=$(find "${folders[1]}/build" -name "lib$target.a")
  if [ -z "$one" ] || [ -z "$two" ]; then
    echo "the build of $target wrote no lib$target.a"
    failed=1
  elif ! cmp "$one" "$two"; then
    echo "lib$target.a differs between two builds of one tree in different folders"
    failed=1
  elif grep -q -a -e "$scratch" "$one"; then
    echo "lib$target.a names the folder it was built in:"
    strings "$one" | grep -e "$scratch" | sort -u | head
    failed=1
  elif ! grep -q -a -F "$named" "$one"; then
    echo "lib$target.a does not name $named"
    failed=1
  else
    echo "lib$target.a: identical from two folders, names $named"
  fi
done
exit $failed
