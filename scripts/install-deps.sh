#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking Kelvo need. Debian's pytest
# also runs the Python tests under CPython 3.8 (scripts/test-python38.sh), which needs the backports
# that Debian's 3.11 does without: python3-exceptiongroup and python3-tomli.
# Safe to run again; needs root (or sudo) and Debian's package mirrors.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format-14 python3 python3-dev python3-pytest swig
  python3-exceptiongroup python3-tomli
  libspdlog-dev libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev libeigen3-dev liborocos-kdl-dev valgrind
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
