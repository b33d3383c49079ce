#!/usr/bin/env bash
# Sets up a fresh machine, builds Kelvo and runs every test (C++ and Python) under CTest; then
# installs Kelvo into a temporary prefix and uses it from outside: the consumer project under
# examples/consumer builds and runs against the Development component alone (the robot road, whose
# output must match the in-tree example's, the host's Math bit for bit the library's, every
# installed header alone), the installed headers are checked for global declarations, and with the
# Python component added every installed module is imported. Then two builds of one library in
# different folders must be identical, and a parent project without SWIG must configure. Last, the
# C++ tests run again under the sanitizers, and each fuzz target for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"

outside=$(mktemp -d)
trap 'rm -rf "$outside"' EXIT
cmake --install build --prefix "$outside/prefix" --component Development >/dev/null
cmake -S examples/consumer -B "$outside/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$outside/prefix" >/dev/null
cmake --build "$outside/consumer"
ctest --test-dir "$outside/consumer" --output-on-failure
diff <(./build/examples/kelvo-example) <("$outside/consumer/robot_road")
/usr/bin/python3 scripts/check-global-declarations.py "$outside/prefix/include/kelvo"
cmake --install build --prefix "$outside/prefix" --component Python >/dev/null
cmake -S examples/consumer -B "$outside/consumer" >/dev/null
ctest --test-dir "$outside/consumer" --output-on-failure --no-tests=error -R python_modules
echo "the installed Kelvo serves an outside CMake project and Python"

bash scripts/check-reproducible.sh
bash scripts/check-subproject.sh

bash scripts/sanitize.sh
bash scripts/fuzz.sh
