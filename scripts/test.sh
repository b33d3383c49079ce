#!/usr/bin/env bash
# Sets up a fresh machine, builds Kelvo and runs every test (C++ and Python) under CTest, then
# the C++ tests again under the sanitizers and each fuzz target for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
bash scripts/sanitize.sh
bash scripts/fuzz.sh
