#!/usr/bin/env bash
# Prints the path of a CPython 3.8 that has its headers (the interpreter the system is delivered
# for), or fails when the machine has none: pyenv's versions first (pyenv's root, $HOME/.pyenv,
# /root/.pyenv), then python3.8 on PATH.
set -euo pipefail

candidates=()
roots=()
command -v pyenv >/dev/null && roots+=("$(pyenv root)")
roots+=("${HOME:-/root}/.pyenv" /root/.pyenv)
for root in "${roots[@]}"; do
  # The newest 3.8 release first.
  while IFS= read -r version; do
    candidates+=("$version/bin/python3.8")
  done < <(ls -d "$root"/versions/3.8* 2>/dev/null | sort -rV)
done
command -v python3.8 >/dev/null && candidates+=("$(command -v python3.8)")

for python in "${candidates[@]}"; do
  [ -x "$python" ] || continue
  # A pyenv shim answers for the interpreter it runs: ask for its real path.
  if found=$("$python" -c '
import os, sys, sysconfig
headers = os.path.join(sysconfig.get_paths()["include"], "Python.h")
if sys.implementation.name == "cpython" and sys.version_info[:2] == (3, 8) and os.path.isfile(headers):
    print(sys.executable)' 2>/dev/null) && [ -n "$found" ]; then
    echo "$found"
    exit 0
  fi
done
exit 1
