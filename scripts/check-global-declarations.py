"""Lists what installed headers declare in the global namespace, and fails if there is anything.

    /usr/bin/python3 scripts/check-global-declarations.py <installed include root> [clang++]

Every header under the root is compiled in one translation unit by clang, whose syntax tree
(-ast-dump=json) gives each top-level declaration with the file it is written in. A declaration
of an installed header must sit in a named namespace; extern "C" blocks are the one exception (a
bundle's entry point, <Bundle>_register_factories, has C linkage and so no namespace).
"""

import json
import os
import subprocess
import sys
import tempfile

ALLOWED = {"NamespaceDecl", "LinkageSpecDecl"}


class Locations:
    """Clang's JSON names a location's file and line only where they change from the location
    printed before it, so locations are read in the order they were printed."""

    def __init__(self):
        self.file = None
        self.line = None

    def read(self, value, key=None):
        if isinstance(value, dict):
            if key != "includedFrom" and "offset" in value:
                self.file = value.get("file", self.file)
                self.line = value.get("line", self.line)
            for child_key, child in value.items():
                self.read(child, child_key)
        elif isinstance(value, list):
            for child in value:
                self.read(child)

    def of(self, loc):
        """Where a declaration is written: of a macro's expansion, the place of use (printed last)."""
        self.read(loc)
        return self.file, self.line


def name_of(decl):
    if decl["kind"] == "LinkageSpecDecl":
        return 'extern "{}"'.format(decl.get("language", "?"))
    return decl.get("name", "(anonymous)")


def main(root, compiler):
    root = os.path.realpath(root)
    headers = sorted(
        os.path.relpath(os.path.join(folder, name), root)
        for folder, _, names in os.walk(root) for name in names if name.endswith(".h"))
    if not headers:
        sys.exit(f"no headers under {root}")
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "every_header.cpp")
        with open(source, "w") as out:
            out.writelines(f'#include "{header}"\n' for header in headers)
        run = subprocess.run([compiler, "-std=c++17", "-fsyntax-only", "-Xclang", "-ast-dump=json",
                              "-I", root, source], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"{compiler} failed on the installed headers:\n{run.stderr}")

    unit = json.loads(run.stdout)
    locations = Locations()
    found = []
    for decl in unit.get("inner", []):
        file, line = locations.of(decl.get("loc", {}))
        locations.read({key: value for key, value in decl.items() if key != "loc"})
        if decl.get("isImplicit") or not file:
            continue
        path = os.path.realpath(file)
        if not path.startswith(root + os.sep):
            continue
        if decl["kind"] in ALLOWED and decl.get("name", decl["kind"] == "LinkageSpecDecl"):
            continue
        found.append(f"{os.path.relpath(path, root)}:{line}: {decl['kind']} {name_of(decl)}")

    print(f"{len(headers)} installed headers, {len(found)} global declarations")
    for entry in found:
        print("  " + entry)
    return 1 if found else 0


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else "clang++"))
