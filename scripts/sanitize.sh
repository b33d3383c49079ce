#!/usr/bin/env bash
# Builds the C++ tests, the Python modules and the example host program with AddressSanitizer,
# LeakSanitizer and UndefinedBehaviorSanitizer into ./build-asan and runs the tests under CTest, the
# Python ones in the Debian interpreter with the sanitizer runtime preloaded. Every report (a bad
# access, a leak at exit in the C++ tests, undefined behaviour) ends its test with a failure.
#
# The build is clang's and the fuzz targets' own (scripts/fuzz.sh), so the libraries are
# compiled once for both. For the same checks with g++: cmake -DKELVO_SANITIZE=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KELVO_SANITIZE_BUILD:-build-asan}

bash scripts/build-asan.sh

checks=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-$checks}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# The checks of scripts and of the generator's Python run no sanitized code: build/ runs them.
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)" \
  -E '^kelvo_(check_scripts|global_scope_rule|classgen_golden|configures_as_a_subproject|subproject_shows_generator_errors)$'
