#!/usr/bin/env bash
# Sets up a fresh machine, checks that the C++ sources follow .clang-format, builds Kelvo and runs
# every test (C++ and Python) under CTest; then installs Kelvo into a temporary prefix and uses it from outside: the consumer project under
# examples/consumer builds and runs against the Development component alone (the robot road, whose
# output must match the in-tree example's, the host's Math bit for bit the library's, every
# installed header alone under a careful host's warnings), the installed headers and archives are
# checked for global declarations and symbols, and with the Python component added every installed
# module is imported. Then two builds of the runtime and of a bundle built from generated sources,
# in different folders, must be identical, and a parent project without SWIG must configure. Where
# the machine has CPython 3.8, the Python modules are built for it and its Python tests run, and
# installed, they are imported from the prefix by the interpreter the package names: 3.8, and
# installed with build/ into one prefix, whose package then names the modules of both. Last,
# the C++ and Python tests run again under the sanitizers, the object release's tests under
# ThreadSanitizer, and each fuzz target for a minute.
#
# Each stage prints one line as it starts, with the seconds since the start.
set -euo pipefail
cd "$(dirname "$0")/.."
stage() { printf '== %s (%ds)\n' "$*" "$SECONDS"; }

stage "installing the packages"
bash scripts/install-deps.sh
stage "checking that the C++ sources follow .clang-format"
bash scripts/check-format.sh
stage "configuring and building everything into build/"
bash scripts/build.sh
stage "running the tests"
ctest --test-dir build --output-on-failure --no-tests=error -j "$(nproc)"

outside=$(mktemp -d)
trap 'rm -rf "$outside"' EXIT
stage "installing the Development component and building examples/consumer against it"
cmake --install build --prefix "$outside/prefix" --component Development >/dev/null
cmake -S examples/consumer -B "$outside/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$outside/prefix" >/dev/null
cmake --build "$outside/consumer"
stage "running examples/consumer"
ctest --test-dir "$outside/consumer" --output-on-failure --no-tests=error
diff <(./build/examples/kelvo-example) <("$outside/consumer/robot_road")
stage "checking the installed archives for global symbols"
/usr/bin/python3 scripts/check-global-symbols.py "$outside/prefix"
stage "checking the installed headers for global declarations"
/usr/bin/python3 scripts/check-global-declarations.py "$outside/prefix/include/kelvo"
stage "installing the Python component and importing every module from the prefix"
cmake --install build --prefix "$outside/prefix" --component Python >/dev/null
cmake -S examples/consumer -B "$outside/consumer" >/dev/null
ctest --test-dir "$outside/consumer" --output-on-failure --no-tests=error -R python_modules
echo "the installed Kelvo serves an outside CMake project and Python"

stage "building two libraries in two folders and comparing the archives"
bash scripts/check-reproducible.sh
stage "configuring examples/subproject without SWIG"
bash scripts/check-subproject.sh

if python38=$(bash scripts/find-python38.sh); then
  stage "building the Python modules for CPython 3.8 into build-py38/ and running the Python tests under it"
  bash scripts/test-python38.sh "$python38"
  stage "installing build-py38/ and importing every module from the prefix with CPython 3.8"
  cmake --build build-py38 --target kelvo_development_libraries
  cmake --install build-py38 --prefix "$outside/prefix38" >/dev/null
  cmake -S examples/consumer -B "$outside/consumer38" -G Ninja -DCMAKE_PREFIX_PATH="$outside/prefix38" >/dev/null
  ctest --test-dir "$outside/consumer38" --output-on-failure --no-tests=error -R python_modules
  stage "installing build/ and build-py38/ into one prefix: the package names the modules of both"
  KELVO_OTHER_INTERPRETER_BUILD_DIR="$PWD/build-py38" \
    ctest --test-dir build --output-on-failure --no-tests=error -R '^kelvo_install_package_names$'
else
  stage "skipped: the Python tests under CPython 3.8, which this machine does not have"
fi

stage "building build-asan/ and running the tests under the sanitizers"
bash scripts/sanitize.sh
stage "building the object release's tests into build-tsan/ and running them under ThreadSanitizer"
bash scripts/sanitize-thread.sh
stage "running each fuzz target for ${KELVO_FUZZ_SECONDS:-60} seconds"
bash scripts/fuzz.sh
stage "done"
