#!/usr/bin/env bash
# Builds the C++ tests and the example host program with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer into ./build-asan and runs them under CTest. Every report (a bad
# access, a leak at exit, undefined behaviour) ends its test with a failure.
#
# The build is clang's and the fuzz targets' own (scripts/fuzz.sh), so the libraries are
# compiled once for both. For the same checks with g++: cmake -DKELVO_SANITIZE=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KELVO_SANITIZE_BUILD:-build-asan}

# Only what the C++ tests need: no Python modules, benchmarks or debug variants.
targets=(
  kelvo_runtime_test kelvo_types_test kelvo_nodes_test kelvo_error_test
  kelvo_context_test kelvo_eval_test kelvo_evaluator_test
  kelvo_math_test kelvo_math_unregistered_test kelvo_physics_test
  kelvo_physics3d_test kelvo_physics3d_snapping_hook_test kelvo_snapping_test kelvo_physics1d_test
  kelvo_drivetrain_test kelvo_robotics_test kelvo_robotics_before_registration_test
  kelvo_robotics_snapping_hook_test kelvo_simulation_test kelvo_generated_class_test
  kelvo-example
)
# The Python tests and the host test of the Python module need the modules, which this build skips.
not_built='^(python_|kelvo_classgen_golden$|EvaluatorHost\.|kelvo_evaluator_host_test)'

CXX=${CXX:-clang++} cmake -S . -B "$build" -G Ninja -DKELVO_BUILD_FUZZERS=ON >/dev/null
cmake --build "$build" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -E "$not_built"
