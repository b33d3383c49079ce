#!/usr/bin/env bash
# Configures and builds the checked build in ${KELVO_SANITIZE_BUILD:-build-asan}: clang with
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, the C++ tests, the Python modules
# and their tests, the example and the fuzz targets; no benchmarks and no install. Extra arguments
# name targets.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KELVO_SANITIZE_BUILD:-build-asan}
CXX=${CXX:-clang++} cmake -S . -B "$build" -G Ninja -DKELVO_BUILD_FUZZERS=ON -DKELVO_BUILD_TESTS=ON \
  -DKELVO_BUILD_EXAMPLES=ON -DKELVO_BUILD_PYTHON=ON -DKELVO_BUILD_BENCHMARKS=OFF -DKELVO_INSTALL=OFF >/dev/null
cmake --build "$build" ${1:+--target "$@"}
