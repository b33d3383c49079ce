#!/usr/bin/env bash
# Configures examples/subproject (Kelvo under add_subdirectory) as on a machine without SWIG:
# by default it must configure without the Python modules; asked for them, it must stop with a
# message that names the option that turns them off.
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
no_swig=(-DCMAKE_DISABLE_FIND_PACKAGE_SWIG=ON)

cmake -S examples/subproject -B "$scratch/plain" -G Ninja --no-warn-unused-cli "${no_swig[@]}" >/dev/null
cmake --build "$scratch/plain" --target help >"$scratch/plain-targets.txt"
# No module among the targets proves something only if Kelvo's libraries are among them.
if ! grep -q '^kelvo_runtime:' "$scratch/plain-targets.txt"; then
  echo "examples/subproject has no target kelvo_runtime: it does not build Kelvo"
  exit 1
fi
if grep -q '_Lumeq' "$scratch/plain-targets.txt"; then
  echo "a parent's plain build of Kelvo builds the Python modules"
  exit 1
fi
if cmake -S examples/subproject -B "$scratch/python" -G Ninja "${no_swig[@]}" -DKELVO_BUILD_PYTHON=ON \
     >"$scratch/python.log" 2>&1; then
  echo "KELVO_BUILD_PYTHON=ON without SWIG configured"
  exit 1
fi
if ! grep -q -e '-DKELVO_BUILD_PYTHON=OFF' "$scratch/python.log"; then
  echo "KELVO_BUILD_PYTHON=ON without SWIG failed without naming the option:"
  cat "$scratch/python.log"
  exit 1
fi
echo "under add_subdirectory: no Python modules unless asked; asked without SWIG, the message names KELVO_BUILD_PYTHON"
