"""Lists what installed archives define in the global namespace, and fails if there is anything
that Kelvo does not place there on purpose.

    /usr/bin/python3 scripts/check-global-symbols.py <installed lib folder or archives>...

Every symbol an archive defines (`nm --defined-only`) is placed by its mangled name: the outermost
name of a C++ symbol (of a vtable, typeinfo, guard variable or thunk: of the entity it belongs to)
must be Kelvo's own namespace or a bundle's. At global scope stand only the functions that
global_scope.py allows by their shape, also in the installed headers:
- the bundles' `extern "C"` entry points, <Bundle>_register_factories;
- the generated adapters, <Namespace>_<Class>_wrapper_<method>;
- Math's free operators on Math types and reals (operator*, operator+, ...), in the Math archive.
Symbols of other libraries' namespaces (std::, fmt::, spdlog::, ...), those of anonymous
namespaces and the compiler's own are not Kelvo's and are skipped; the summary counts them.
"""

import glob
import os
import re
import subprocess
import sys

from global_scope import BUNDLES, global_function

OURS = {"Kelvo", *BUNDLES}
# Outer names of the libraries Kelvo's code instantiates templates of.
OTHERS = {"std", "fmt", "spdlog", "__gnu_cxx", "__cxxabiv1"}
ANONYMOUS = "_GLOBAL__N_1"
# What the compiler writes of its own: static initialisers, the personality routine's reference.
COMPILER = re.compile(r"^(_GLOBAL__sub_I_|_GLOBAL__I_|__cxx_global_var_init|__clang_call_terminate$|DW\.ref\.)")
# Two-letter operator codes of the Itanium ABI (operator+ is "pl", operator* is "ml", ...).
OPERATOR = re.compile(r"^(nw|na|dl|da|ps|ng|ad|de|co|pl|mi|ml|dv|rm|an|or|eo|aS|pL|mI|mL|dV|rM|aN|oR|eO|ls|rs"
                      r"|lS|rS|eq|ne|lt|gt|le|ge|ss|nt|aa|oo|pp|mm|cm|pm|pt|cl|ix)")
# The special names that name another entity: vtable, VTT, typeinfo, typeinfo name, construction
# vtable, thread-local wrapper and initialiser, guard variable, reference temporary, thunks.
SPECIAL = re.compile(r"^(TV|TT|TI|TS|TC|TW|TH|GV|GR|Th[n]?\d+_|Tv[n]?\d+_[n]?\d+_|Tc)")
STD_ABBREVIATIONS = re.compile(r"^S[tabsiod]")


def source_name(text):
    """'4Snap...' -> ('Snap', rest); None if the text does not start with a length and a name."""
    digits = re.match(r"\d+", text)
    if not digits:
        return None
    end = digits.end() + int(digits.group())
    return text[digits.end():end], text[end:]


def outer_name(mangled):
    """The outermost name of a C++ symbol: a namespace, a class, or a function or variable at
    global scope; "(operator)" for a global operator."""
    text = mangled[2:]
    while True:
        special = SPECIAL.match(text)
        if not special:
            break
        text = text[special.end():]
    while text.startswith("Z"):  # an entity local to a function: placed by the function
        text = text[1:]
    if text.startswith("N"):
        text = re.sub(r"^N[rVK]*[RO]?", "", text)
    if STD_ABBREVIATIONS.match(text):
        return "std"
    if text.startswith("L"):  # internal linkage
        text = text[1:]
    named = source_name(text)
    if named:
        return named[0]
    if OPERATOR.match(text):
        return "(operator)"
    return "(unnamed)"  # a lambda or an unnamed type at global scope


def placement(mangled, kind, demangled, archive):
    """'ours', 'allowed', 'other' or 'global' (a refused global declaration)."""
    if not mangled.startswith("_Z"):
        # Unmangled local symbols are the compiler's (string constants, switch tables, guards).
        if kind.islower() or COMPILER.match(mangled):
            return "other"
        return "allowed" if global_function(mangled, demangled) == "entry point" else "global"
    outer = outer_name(mangled)
    if outer in OURS:
        return "ours"
    if outer in OTHERS or outer == ANONYMOUS:
        return "other"
    found = global_function(mangled, demangled)
    if found == "adapter" or found == "Math operator" and archive.startswith("libkelvo_math.a"):
        return "allowed"
    return "global"


def archives_of(arguments):
    found = []
    for argument in arguments:
        if os.path.isdir(argument):
            found += sorted(glob.glob(os.path.join(argument, "**", "*.a"), recursive=True))
        else:
            found.append(argument)
    return found


def main(arguments):
    archives = archives_of(arguments)
    if not archives:
        sys.exit(f"no archives in {' '.join(arguments)}")
    run = subprocess.run(["nm", "--defined-only", "--print-file-name", "--format=posix", *archives],
                         capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"nm failed:\n{run.stderr}")
    rows = []  # (archive[member], symbol, kind): "libkelvo_math.a[Vec3.cpp.o]: <symbol> T <value> <size>"
    for line in run.stdout.splitlines():
        where, _, rest = line.rpartition(": ")
        fields = rest.split(" ")
        if len(fields) >= 2:
            rows.append((where, fields[0], fields[1]))
    # An archive that defines nothing passes the check without being checked: refuse it.
    defining = {where.rpartition("[")[0] for where, _, _ in rows}
    empty = [archive for archive in archives if archive not in defining]
    if empty:
        sys.exit("no defined symbols in " + ", ".join(empty))
    demangled = subprocess.run(["c++filt"], input="\n".join(symbol for _, symbol, _ in rows), capture_output=True,
                               text=True, check=True).stdout.splitlines()

    counts = {"ours": 0, "allowed": 0, "other": 0, "global": 0}
    refused = {}
    for (where, symbol, symbol_kind), readable in zip(rows, demangled):
        kind = placement(symbol, symbol_kind, readable, os.path.basename(where))
        counts[kind] += 1
        if kind == "global":
            refused.setdefault(readable, set()).add(os.path.basename(where))

    print(f"{len(archives)} archives, {len(rows)} defined symbols: {counts['ours']} in Kelvo's namespaces, "
          f"{counts['allowed']} entry points, adapters and Math operators, {counts['other']} of other "
          f"libraries, anonymous namespaces and the compiler, {len(refused)} global")
    for readable in sorted(refused):
        print(f"  {readable}    ({', '.join(sorted(refused[readable]))})")
    return 1 if refused else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))
