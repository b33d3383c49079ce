"""The class generator: golden output for the sample bundle, determinism, and table errors."""

import difflib
import glob
import os
import shutil
import subprocess
import sys

import pytest

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(TOOLS)
SAMPLE = os.path.join(ROOT, "testing", "sample")
SAMPLE_TABLE = os.path.join(SAMPLE, "model", "Sample.table")
GOLDEN = os.path.join(SAMPLE, "golden")
BUNDLE_TABLES = sorted(glob.glob(os.path.join(ROOT, "bundles", "*", "model", "*.table")))


def generate(bundle, out, tables):
    return subprocess.run([sys.executable, "-m", "kelvo_classgen", "--bundle", bundle, "--out", str(out),
                           "--root", ROOT, *tables], cwd=TOOLS, capture_output=True, text=True)


def read_tree(top):
    files = {}
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                files[os.path.relpath(path, top)] = f.read()
    return files


def test_sample_output_matches_the_golden_copy(tmp_path):
    result = generate("Sample", tmp_path, [SAMPLE_TABLE])
    assert result.returncode == 0, result.stderr
    produced, golden = read_tree(tmp_path), read_tree(GOLDEN)
    assert sorted(produced) == sorted(golden)
    for name in sorted(golden):
        diff = "".join(difflib.unified_diff(golden[name].splitlines(True), produced[name].splitlines(True),
                                            f"golden/{name}", f"generated/{name}"))
        assert not diff, ("generated code changed; review the diff, then refresh the golden copy with\n"
                          "  cd tools && /usr/bin/python3 -m kelvo_classgen --bundle Sample --out "
                          "../testing/sample/golden --root .. ../testing/sample/model/Sample.table\n" + diff)


@pytest.mark.parametrize("bundle", ["Sample"] + [os.path.basename(os.path.dirname(os.path.dirname(t)))
                                                 for t in BUNDLE_TABLES])
def test_output_does_not_depend_on_the_order_of_the_tables(tmp_path, bundle):
    tables = BUNDLE_TABLES + [SAMPLE_TABLE]
    assert generate(bundle, tmp_path / "forward", tables).returncode == 0
    assert generate(bundle, tmp_path / "backward", list(reversed(tables))).returncode == 0
    assert read_tree(tmp_path / "forward") == read_tree(tmp_path / "backward")


# Bodies that are not a table's text: nothing at the table's path, or a folder there.
MISSING, FOLDER = object(), object()

# (case, what follows the bundle row (bytes: raw, undecoded; a pair: the text of another table,
# S.table, given beside it, then the body), what the refusal says, "<dir>" standing for the tables' folder)
BAD_TABLES = [
    ("unknown base", "class T::A : T::Missing\n", "unknown base T::Missing"),
    ("cyclic bases", "class T::A : T::B\nclass T::B : T::A\n", "form a cycle"),
    ("narrowing nothing", "class T::A\n  narrow f T::A\n", "narrows f, which no base declares"),
    ("redeclared field", "class T::A\n  field f Real\nclass T::B : T::A\n  field f Real\n", "use narrow"),
    ("unrelated narrowing", "class T::A\n  field f T::A\nclass T::B\nclass T::C : T::A\n  narrow f T::B\n",
     "T::B does not derive from T::A"),
    ("list narrowed to one", "class T::A\n  field f [T::A]\nclass T::C : T::A\n  narrow f T::C\n",
     "keeps the field's shape"),
    ("unknown field class", "class T::A\n  field f T::Nothing\n", "unknown class T::Nothing"),
    ("class of another bundle", "class U::A\n", "not in bundle T"),
    ("unknown row", "class T::A\n  feild f Real\n", "unknown row 'feild'"),
    ("bad method", "class T::A\n  method f(Real) -> Real\n", "needs a kind and a name"),
    ("unknown flag", "class T::A\n  static f() -> Real fast\n", "unknown method flags"),
    ("keyword field", "class T::A\n  field delete Real\n", "T.table:3: field name 'delete' is a C++ keyword"),
    ("keyword method", "class T::A\n  method union() -> Real\n", "T.table:3: method name 'union' is a C++ keyword"),
    ("keyword class", "class T::Shapes::class\n", "T.table:2: class name 'class' is a C++ keyword"),
    ("keyword parameter", "class T::A\n  static f(Real new) -> Real\n",
     "T.table:3: parameter name 'new' is a C++ keyword"),
    ("protocol field", "class T::A\n  field getDynamic Real\n",
     "T.table:3: field name 'getDynamic' is a name of the generated protocol"),
    ("protocol method", "class T::A\n  method onInit() -> void mutating\n",
     "T.table:3: method name 'onInit' is a name of the generated protocol"),
    ("protocol class", "class T::Object\n", "T.table:2: class name 'Object' is a name of the generated protocol"),
    ("field named as a list's view", "class T::A\n  field f [T::A]\nclass T::B : T::A\n  narrow f [T::B]\n"
     "  field fView Real\n", "T.table:6: field name 'fView' is the view of the narrowed list f"),
    ("method named as a list's view", "class T::A\n  field f [T::A]\n  method fView() -> Real\n"
     "class T::B : T::A\n  narrow f [T::B]\n", "T.table:4: method name 'fView' is the view of the narrowed list f"),
    ("field declared twice", "class T::A\n  field f Real\n  field f Int\n", "T.table:4: T::A declares f twice"),
    ("list narrowed twice", "class T::A\n  field f [T::A]\nclass T::B : T::A\n  narrow f [T::B]\n  narrow f [T::B]\n",
     "T.table:6: T::B declares f twice"),
    ("operator on an unknown class", "operator * T::A T::Nothing T::A\nclass T::A\n",
     "T.table:2: unknown class T::Nothing"),
    ("operator giving an unknown class", "operator - T::A - [T::Nothing]\nclass T::A\n",
     "T.table:2: unknown class T::Nothing"),
    ("method taking an unknown class", "class T::A\n  static f(T::Nothing x) -> Real\n",
     "T.table:3: unknown class T::Nothing"),
    ("method giving an unknown class", "class T::A\n  method f() -> T::Nothing\n", "T.table:3: unknown class T::Nothing"),
    ("bundle row without a name", "class T::A\nbundle\n", "T.table:3: bundle rows read: bundle <name>"),
    ("include row without a header", "include\n", "T.table:2: include rows read: include <name>"),
    ("table not in UTF-8", b"class T::A\n  field r\xe9sum\xe9 Real\n", "T.table:3: not UTF-8 text (byte 0xe9)"),
    ("missing table", MISSING, "T.table: no such file"),
    ("table with CRLF line ends", b"class T::A\r\n  field f Real\r\n",
     "T.table:2: carriage return (\\r); a table's lines end in \\n alone"),
    ("bundle row with an extra word", "class T::A\nbundle T T::B\n", "T.table:3: bundle rows read: bundle <name>"),
    ("second bundle row", "class T::A\nbundle T\nclass T::B\n",
     "T.table:3: a table declares one bundle; line 1 declares T"),
    ("bundle of two tables", ("bundle T\nclass T::A\n", "class T::B\n"),
     "T.table:1: bundle T is already declared by <dir>/S.table:1"),
    ("method declared twice", "class T::A\n  method f() -> Real\n  static f(Real x) -> Real\n",
     "T.table:4: T::A declares f twice"),
    ("field and method of one name", "class T::A\n  field f Real\n  method f() -> Real mutating\n",
     "T.table:4: T::A declares f twice"),
    ("method named as a base's field", "class T::A\n  field f T::A\nclass T::B : T::A\n  method f() -> T::A\n",
     "T.table:5: method name 'f' is a field of T::A"),
    ("field named as a base's method", "class T::A\n  method f() -> Real\nclass T::B : T::A\n  field f Real\n",
     "T.table:3: method name 'f' is a field of T::B"),
    ("parameter named twice", "class T::A\n  static f(Real x, Int x) -> Real\n",
     "T.table:3: T::A::f names parameter x twice"),
    ("operator declared twice",
     "operator * T::A Real T::A\noperator - T::A - T::A\noperator * T::A Real Real\nclass T::A\n",
     "T.table:4: operator * on T::A and Real is already declared at line 2"),
    ("operator on a list", "operator * [Real] T::A T::A\nclass T::A\n",
     "T.table:2: an operator's operands are single values, not lists"),
    ("division of one operand", "operator / T::A - T::A\nclass T::A\n", "T.table:2: operator / takes two operands"),
    ("void field", "class T::A\n  field f void\n",
     "T.table:3: 'void' is not a kind; only a method's result may be void"),
    ("void parameter", "class T::A\n  static f(void x) -> Real\n",
     "T.table:3: 'void' is not a kind; only a method's result may be void"),
    ("list of void", "class T::A\n  method f() -> [void]\n",
     "T.table:3: '[void]' is not a kind; only a method's result may be void"),
    ("folder given as a table", FOLDER, "T.table: is a folder, not a table"),
]


def place_table(path, body):
    """Writes the table at path (and any other table of the case); returns the tables to give."""
    tables = [str(path)]
    if isinstance(body, tuple):
        other, body = body
        (path.parent / "S.table").write_text(other)
        # given after T.table: the refusal must not depend on the order of the tables
        tables.append(str(path.parent / "S.table"))
    if body is FOLDER:
        path.mkdir()
    elif isinstance(body, bytes):
        path.write_bytes(b"bundle T\n" + body)
    elif body is not MISSING:
        path.write_text("bundle T\n" + body)
    return tables


@pytest.mark.parametrize("name,body,message", BAD_TABLES, ids=[case[0] for case in BAD_TABLES])
def test_table_errors_name_the_problem(tmp_path, name, body, message):
    table = tmp_path / "T.table"
    result = generate("T", tmp_path / "out", place_table(table, body))
    assert result.returncode == 1
    # one line that names the table, no traceback
    assert result.stderr.startswith(f"kelvo_classgen: {table}") and result.stderr.count("\n") == 1, result.stderr
    assert message.replace("<dir>", str(tmp_path)) in result.stderr
    assert not (tmp_path / "out").exists()


# An operator on two classes (A * B), one on one class, one on a class and a real; D has none.
OPERATOR_TABLE = ("bundle T\n"
                  "operator * T::A T::B T::C\n"
                  "operator - T::A - T::A\n"
                  "operator / Real T::B Real\n"
                  "class T::A\nclass T::B\nclass T::C\nclass T::D\n")


def operator_declarations(header):
    return [line for line in header.splitlines() if line.endswith(");") and " operator" in line]


def test_each_operator_is_declared_once_for_the_headers_of_its_classes(tmp_path):
    """The bundle's operators header declares every operator once, in table order, with the classes
    known; the header of each class among an operator's operands (a product of two classes: both)
    includes it, and no class header declares an operator of its own. A bundle without operators has
    no operators header."""
    table = tmp_path / "T.table"
    table.write_text(OPERATOR_TABLE)
    assert generate("T", tmp_path / "out", [str(table)]).returncode == 0
    product = ("std::shared_ptr<T::C> operator*(const std::shared_ptr<T::A>& lhs, "
               "const std::shared_ptr<T::B>& rhs);")
    negation = "std::shared_ptr<T::A> operator-(const std::shared_ptr<T::A>& operand);"
    quotient = "double operator/(double lhs, const std::shared_ptr<T::B>& rhs);"
    headers = tmp_path / "out" / "include" / "T"
    operators = (headers / "TOperators.h").read_text()
    assert operator_declarations(operators) == [product, negation, quotient]
    assert '#include "T/TForward.h"' in operators
    for short, includes in {"A": True, "B": True, "C": False, "D": False}.items():
        header = (headers / f"{short}.h").read_text()
        assert operator_declarations(header) == [], short
        assert ('#include "T/TOperators.h"' in header) == includes, short

    table.write_text("bundle T\nclass T::A\n")
    assert generate("T", tmp_path / "plain", [str(table)]).returncode == 0
    assert not (tmp_path / "plain" / "include" / "T" / "TOperators.h").exists()


@pytest.mark.skipif(shutil.which("g++") is None, reason="needs g++")
def test_generated_headers_included_together_declare_nothing_twice(tmp_path):
    """Every generated header in one unit, as a host that includes them all compiles it: GCC's
    -Wredundant-decls refuses an operator declared a second time."""
    table = tmp_path / "T.table"
    table.write_text(OPERATOR_TABLE)
    assert generate("T", tmp_path / "out", [str(table)]).returncode == 0
    include = tmp_path / "out" / "include"
    unit = tmp_path / "every_header.cpp"
    unit.write_text("".join(f'#include "{path.relative_to(include).as_posix()}"\n'
                            for path in sorted(include.rglob("*.h"))))
    result = subprocess.run(["g++", "-std=c++17", "-fsyntax-only", "-Wall", "-Wextra", "-Wpedantic", "-Wshadow",
                             "-Wredundant-decls", "-Werror", "-I", str(include), "-I", os.path.join(ROOT, "kelvo.core"),
                             str(unit)], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
