"""Lists what installed headers declare in the global namespace, and fails if there is anything.

    /usr/bin/python3 scripts/check-global-declarations.py <installed include root> [clang++]

Every header under the root is compiled in one translation unit by clang, whose syntax tree
(-ast-dump=json) gives each top-level declaration with the file it is written in. A declaration
of an installed header must sit in a named namespace; extern "C" blocks are the one exception (a
bundle's entry point, <Bundle>_register_factories, has C linkage and so no namespace).
"""

import json
import os
import re
import subprocess
import sys
import tempfile

# Clang prints the tree with one key per line, two spaces a level: a declaration of the translation
# unit opens with "    {" and its own keys sit at six spaces.
DECLARATION = "    {"
KEY = re.compile(r'^( *)"(\w+)": (.*?),?$')
OWN_KEY = 6


class Locations:
    """Clang's JSON names a location's file and line only where they change from the location
    printed before it, so locations are read in the order they were printed: every "file" and
    "line" key updates them, but those of an "includedFrom" (where a file was included from)."""

    def __init__(self):
        self.file = None
        self.line = None
        self.included_from = None  # the indent of an "includedFrom" being read

    def read(self, indent, key, value):
        if self.included_from is not None:
            if indent > self.included_from:
                return
            self.included_from = None
        if key == "includedFrom":
            self.included_from = indent
        elif key == "file":
            self.file = json.loads(value)
        elif key == "line":
            self.line = int(value)


def top_level_declarations(lines):
    """Yields (kind, name, language, implicit, file, line) for each declaration of the unit, from
    the lines of clang's JSON, without holding more than one line: the whole tree of a unit that
    includes the standard library runs to gigabytes once parsed."""
    locations = Locations()
    decl = None
    for line in lines:
        line = line.rstrip("\n")
        if line == DECLARATION:
            decl = {"file": None, "line": None}
            continue
        if decl is not None and line.startswith("    }") and not line.startswith("     "):
            yield (decl.get("kind"), decl.get("name"), decl.get("language"), decl.get("isImplicit", False),
                   decl["file"], decl["line"])
            decl = None
            continue
        match = KEY.match(line)
        if not match:
            continue
        indent, key, value = len(match.group(1)), match.group(2), match.group(3)
        locations.read(indent, key, value)
        if decl is None or indent != OWN_KEY:
            continue
        # Where the declaration is written: the location printed last in its "loc" (of a
        # macro's expansion, the place of use), read when the next key of its own starts.
        if "loc" in decl and "located" not in decl:
            decl["file"], decl["line"], decl["located"] = locations.file, locations.line, True
        if key == "loc":
            decl["loc"] = True
        elif key in ("kind", "name", "language") and value.startswith('"'):
            decl[key] = json.loads(value)
        elif key == "isImplicit":
            decl[key] = value == "true"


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
        errors = os.path.join(scratch, "errors.txt")
        with open(errors, "w") as error_file:
            clang = subprocess.Popen([compiler, "-std=c++17", "-fsyntax-only", "-Xclang", "-ast-dump=json",
                                      "-I", root, source], stdout=subprocess.PIPE, stderr=error_file, text=True)
            found = []
            for kind, name, language, implicit, file, line in top_level_declarations(clang.stdout):
                if implicit or not file:
                    continue
                path = os.path.realpath(file)
                if not path.startswith(root + os.sep):
                    continue
                if kind == "NamespaceDecl" and name or kind == "LinkageSpecDecl":
                    continue
                shown = name or "(anonymous)"
                found.append(f"{os.path.relpath(path, root)}:{line}: {kind} {shown}")
            clang.stdout.close()
            if clang.wait() != 0:
                with open(errors) as error_file:
                    sys.exit(f"{compiler} failed on the installed headers:\n{error_file.read()}")

    print(f"{len(headers)} installed headers, {len(found)} global declarations")
    for entry in found:
        print("  " + entry)
    return 1 if found else 0


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else "clang++"))
