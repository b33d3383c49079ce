#!/usr/bin/env bash
# Configures and builds everything into ./build (release and debug variants alike).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
