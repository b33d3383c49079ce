#!/usr/bin/env bash
# Builds the object release's tests with ThreadSanitizer into ${KELVO_SANITIZE_THREAD_BUILD:-build-tsan}
# (clang; the runtime, the sample bundle and the tests alone) and runs them under CTest: a drop on
# one thread while another locks a weak pointer to what it releases, coroutines that switch stacks
# in the middle of a drop. Every report ends its test with a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KELVO_SANITIZE_THREAD_BUILD:-build-tsan}

CXX=${CXX:-clang++} cmake -S . -B "$build" -G Ninja -DKELVO_SANITIZE_THREAD=ON -DKELVO_BUILD_TESTS=ON \
  -DKELVO_BUILD_EXAMPLES=OFF -DKELVO_BUILD_PYTHON=OFF -DKELVO_BUILD_BENCHMARKS=OFF -DKELVO_INSTALL=OFF >/dev/null
cmake --build "$build" --target kelvo_object_release_test

export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
ctest --test-dir "$build" --output-on-failure --no-tests=error -R '^ObjectRelease' -j "$(nproc)"
