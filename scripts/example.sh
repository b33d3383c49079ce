#!/usr/bin/env bash
# Sets up a fresh machine, builds Kelvo and runs the example host program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
./build/examples/kelvo-example
