"""Lists what installed headers declare in the global namespace, and fails if there is anything
that Kelvo does not place there on purpose.

    /usr/bin/python3 scripts/check-global-declarations.py <installed include root> [clang++]

Every header under the root is compiled in one translation unit by clang, whose syntax tree
(-ast-dump=json) gives each top-level declaration, and each declaration of an extern "C" block,
with the file it is written in and a function's mangled name. A declaration of an installed
header must sit in a named namespace, or be one of the functions that global_scope.py allows by
their shape, also in the installed archives: a bundle's entry point, <Bundle>_register_factories
(C linkage, so no namespace), a generated adapter, or one of Math's free operators on Math types
and reals, declared under Math/. Each of them must stand once across the headers: a host that
includes them together under -Wredundant-decls -Werror refuses a second declaration, so the check
names every declaration written more than once, with each header and line that writes it.
"""

import json
import os
import re
import subprocess
import sys
import tempfile

from global_scope import global_function

# Clang prints the tree with one key per line, two spaces a level: a declaration of the translation
# unit opens with "    {" and its own keys sit at six spaces; one inside an extern "C" block (a
# LinkageSpecDecl's "inner") opens with "        {", its keys at ten.
TOP_LEVEL = 4
IN_LINKAGE_BLOCK = 8
KEY = re.compile(r'^( *)"(\w+)": (.*?),?$')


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


class Declaration:
    """The keys of one declaration opened at `indent` that the check reads, and where it is written:
    the location printed last in its "loc" (of a macro's expansion, the place of use), read when
    the next key of its own starts."""

    def __init__(self, indent):
        self.indent = indent
        self.keys = {"isImplicit": False}
        self.file = self.line = None
        self.state = "before loc"

    def closes(self, line):
        return line.startswith(" " * self.indent + "}") and not line.startswith(" " * (self.indent + 1))

    def read(self, indent, key, value, locations):
        if indent != self.indent + 2:
            return
        if self.state == "in loc":
            self.file, self.line, self.state = locations.file, locations.line, "located"
        if key == "loc":
            self.state = "in loc"
        elif key in ("kind", "name", "mangledName") and value.startswith('"'):
            self.keys[key] = json.loads(value)
        elif key == "isImplicit":
            self.keys[key] = value == "true"

    def shown(self, locations):
        if self.state == "in loc":
            self.file, self.line = locations.file, locations.line
        return (self.keys.get("kind"), self.keys.get("name"), self.keys.get("mangledName"), self.keys["isImplicit"],
                self.file, self.line)


def global_declarations(lines):
    """Yields (kind, name, mangled name, implicit, file, line) for each declaration of the unit and
    of its extern "C" blocks, from the lines of clang's JSON, without holding more than one line:
    the whole tree of a unit that includes the standard library runs to gigabytes once parsed."""
    locations = Locations()
    outer = inner = None
    for line in lines:
        line = line.rstrip("\n")
        if outer is None:
            if line == " " * TOP_LEVEL + "{":
                outer = Declaration(TOP_LEVEL)
            continue
        if inner is None and line == " " * IN_LINKAGE_BLOCK + "{" and outer.keys.get("kind") == "LinkageSpecDecl":
            inner = Declaration(IN_LINKAGE_BLOCK)
            continue
        for declaration in (inner, outer):
            if declaration is not None and declaration.closes(line):
                yield declaration.shown(locations)
                if declaration is inner:
                    inner = None
                else:
                    outer = None
                break
        else:
            match = KEY.match(line)
            if match:
                indent, key, value = len(match.group(1)), match.group(2), match.group(3)
                locations.read(indent, key, value)
                (inner or outer).read(indent, key, value, locations)


def demangled(names):
    return subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True,
                          check=True).stdout.splitlines()


def repeated(declared, readable):
    """Each declaration written more than once, as (what, [where it is written]). A function is told
    by its mangled name, so that overloads stay apart; anything else by its kind and name."""
    places, shown = {}, {}
    for kind, name, mangled, header, line in declared:
        if not (mangled or name):
            continue  # an anonymous declaration cannot be declared again
        key = mangled or (kind, name)
        shown[key] = readable.get(mangled) or name
        places.setdefault(key, []).append(f"{header}:{line}")
    return [(shown[key], where) for key, where in places.items() if len(where) > 1]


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
            declared = []
            for kind, name, mangled, implicit, file, line in global_declarations(clang.stdout):
                if implicit or not file:
                    continue
                path = os.path.realpath(file)
                if not path.startswith(root + os.sep):
                    continue
                if kind == "NamespaceDecl" and name or kind == "LinkageSpecDecl":
                    continue
                declared.append((kind, name, mangled, os.path.relpath(path, root), line))
            clang.stdout.close()
            if clang.wait() != 0:
                with open(errors) as error_file:
                    sys.exit(f"{compiler} failed on the installed headers:\n{error_file.read()}")

    # A function is allowed by its shape, an operator only in the Math headers; nothing else is.
    functions = [mangled for kind, _, mangled, _, _ in declared if kind == "FunctionDecl" and mangled]
    readable = dict(zip(functions, demangled(functions)))
    found, allowed = [], 0
    for kind, name, mangled, header, line in declared:
        shape = global_function(mangled, readable[mangled]) if mangled in readable else None
        if shape and (shape != "Math operator" or header.startswith("Math" + os.sep)):
            allowed += 1
            continue
        found.append(f"{header}:{line}: {kind} {readable.get(mangled) or name or '(anonymous)'}")

    repeats = repeated(declared, readable)

    print(f"{len(headers)} installed headers: {allowed} entry points, adapters and Math operators, "
          f"{len(found)} other global declarations; {len(repeats)} declared more than once")
    for entry in found:
        print("  " + entry)
    for what, where in repeats:
        print(f"  {what} declared {len(where)} times: {', '.join(where)}")
    return 1 if found or repeats else 0


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else "clang++"))
