#!/usr/bin/env bash
# Sets up a fresh machine, builds Kelvo and runs every test (C++ and Python) under CTest; then
# installs Kelvo into a temporary prefix and uses it from outside: the consumer project under
# examples/consumer builds and runs the robot road against the installed CMake package (its output
# must match the in-tree example's), and checks every installed Python module. Last, the C++ tests
# run again under the sanitizers, and each fuzz target for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"

outside=$(mktemp -d)
trap 'rm -rf "$outside"' EXIT
cmake --install build --prefix "$outside/prefix" >/dev/null
cmake -S examples/consumer -B "$outside/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$outside/prefix" >/dev/null
cmake --build "$outside/consumer"
ctest --test-dir "$outside/consumer" --output-on-failure
diff <(./build/examples/kelvo-example) <("$outside/consumer/robot_road")
echo "the installed Kelvo serves an outside CMake project and Python"

bash scripts/sanitize.sh
bash scripts/fuzz.sh
