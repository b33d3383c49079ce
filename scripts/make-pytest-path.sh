#!/usr/bin/env bash
# Makes <folder> a module path on which another CPython (3.8, say) finds Debian's pytest: links to
# Debian's pure-Python pytest and every package it imports, as /usr/bin/python3 finds them, and
# nothing else of Debian's dist-packages, which holds modules compiled for 3.11. Configure names the
# folder with -DKELVO_PYTEST_PATH=<folder>. Debian's python3-pytest, python3-exceptiongroup and
# python3-tomli (the backports 3.11 does without) must be installed.
set -euo pipefail
folder=${1:?usage: make-pytest-path.sh <folder>}
rm -rf "$folder"
mkdir -p "$folder"
/usr/bin/python3 - "$folder" <<'PY'
import importlib.util, os, sys
# The packages Debian's pytest imports; tomli reads a pyproject.toml.
for name in ["pytest", "_pytest", "pluggy", "iniconfig", "packaging", "attr", "py", "exceptiongroup", "tomli"]:
    found = importlib.util.find_spec(name)
    if found is None:
        sys.exit(f"/usr/bin/python3 cannot find {name}: install Debian's python3-pytest (and its backports)")
    source = os.path.dirname(found.origin) if found.submodule_search_locations else found.origin
    os.symlink(source, os.path.join(sys.argv[1], os.path.basename(source)))
PY
