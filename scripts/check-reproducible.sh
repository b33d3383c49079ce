#!/usr/bin/env bash
# Builds one library (default: kelvo_runtime, whose log records carry their source location) from
# two copies of the working tree in folders of different names, and checks that the two archives
# an install would copy are identical, name no folder of the build machine, and name their
# sources from the tree's root ("kelvo.runtime/Object.cpp").
#
#   bash scripts/check-reproducible.sh [<library target> <source named in it>]
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-kelvo_runtime}
named=${2:-kelvo.runtime/Object.cpp}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
archives=()
for folder in "$scratch/one" "$scratch/second-copy"; do
  mkdir -p "$folder/src"
  git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$folder/src"
  cmake -S "$folder/src" -B "$folder/build" -G Ninja -DKELVO_BUILD_TESTS=OFF -DKELVO_BUILD_BENCHMARKS=OFF \
    -DKELVO_BUILD_EXAMPLES=OFF -DKELVO_BUILD_PYTHON=OFF >/dev/null
  cmake --build "$folder/build" --target "$target" >/dev/null
  archives+=("$(find "$folder/build" -name "lib$target.a")")
done

if ! cmp "${archives[@]}"; then
  echo "lib$target.a differs between two builds of one tree in different folders"
  exit 1
fi
if grep -q -a -e "$scratch" "${archives[0]}"; then
  echo "lib$target.a names the folder it was built in:"
  strings "${archives[0]}" | grep -e "$scratch" | sort -u | head
  exit 1
fi
if ! grep -q -a -F "$named" "${archives[0]}"; then
  echo "lib$target.a does not name $named"
  exit 1
fi
echo "lib$target.a: identical from two folders, names $named"
