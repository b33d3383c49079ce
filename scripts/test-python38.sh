#!/usr/bin/env bash
# Builds the Python modules for CPython 3.8 (the interpreter the system is delivered for) into
# ./build-py38, with the generator still on the Debian interpreter, and runs the Python tests under
# 3.8 through CTest. Builds only what those tests import: no C++ tests, benchmarks or examples. The
# folder is configured with where 3.8 finds pytest, so ctest --test-dir build-py38 runs them as well,
# and with the install rules, so that scripts/test.sh installs what it built for 3.8.
# Takes the interpreter as its argument, or finds one (scripts/find-python38.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-py38
python=${1:-$(bash scripts/find-python38.sh)} || { echo "no CPython 3.8 with its headers on this machine"; exit 1; }
# Another interpreter would pass the stage without testing what is delivered.
version=$("$python" -c 'import sys; print("%s %d.%d" % (sys.implementation.name, *sys.version_info[:2]))') ||
  { echo "$python does not run"; exit 1; }
if [ "$version" != "cpython 3.8" ]; then
  echo "$python is $version, not cpython 3.8"
  exit 1
fi

# Debian's pytest is pure Python and runs under 3.8 with the backports 3.11 does without: only it and
# what it imports go on 3.8's path. Configure learns the folder (KELVO_PYTEST_PATH), and the Python
# tests put it on their path.
pytest_path=$PWD/$build/pytest-path
bash scripts/make-pytest-path.sh "$pytest_path"

cmake -S . -B "$build" -G Ninja -DKELVO_MODULES_PYTHON="$python" -DKELVO_PYTEST_PATH="$pytest_path" \
  -DKELVO_BUILD_TESTS=ON -DKELVO_BUILD_PYTHON=ON -DKELVO_BUILD_BENCHMARKS=OFF -DKELVO_BUILD_EXAMPLES=OFF \
  -DKELVO_INSTALL=ON >/dev/null
cmake --build "$build" --target kelvo_python_test_modules

ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)" -R '^python_test_'
