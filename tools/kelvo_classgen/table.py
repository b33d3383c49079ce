"""Reads the class tables of bundles/<Bundle>/model/*.table.

A table is line-based, its lines end in "\n" alone; "#" starts a comment. It declares one bundle,
and no other table declares that bundle. Its rows, in the order the bundle registers them:

    bundle   Math                                     the bundle (and its C++ namespace)
    include  Math/Algebra.h                           a hand-written header the generated source needs
    operator *  Real  Math::Quat  Math::Quat          symbol, left, right ("-" for none), result
    class    Physics3D::Bodies::RigidBody : Physics3D::Bodies::Body  [onInit]
      field  mass        Real                         declared field: name, kind
      narrow inertia     Physics3D::Bodies::Inertia   inherited field re-declared with a narrower class
      method length() -> Real                         instance method (const)
      static fromXYZ(Real x, Real y, Real z) -> Math::Vec3

Kinds: Real, Int, Bool, String, a qualified model class, or a list of one of these in brackets
("[Real]", "[Physics::Charges::Charge]"). Method results may also be "void". An operator's operands
are single values, never lists, and "/" takes two.
Every name the generated C++ declares stands once: an operator once per symbol and operand kinds (its
registration key), a member name once per class, a parameter name once per method, and no method
takes the name of a field of its class's chain (whose accessor bears that name).
Flags after a method: "mutating" (not const), "native" (no adapter and no registration),
"args-last-first" (the adapter converts its arguments from the last to the first).
A class flagged "onInit" has a hand-written onInit().
"""

import re

from . import names


class TableError(Exception):
    pass


class Kind:
    def __init__(self, element, is_list=False):
        self.element = element
        self.is_list = is_list

    @property
    def is_object(self):
        return self.element not in names.SCALAR_KINDS and self.element != "void"

    @property
    def is_single_object(self):
        return self.is_object and not self.is_list

    def __str__(self):
        return f"[{self.element}]" if self.is_list else self.element


class Field:
    def __init__(self, name, kind, narrowed, line):
        self.name, self.kind, self.narrowed, self.line = name, kind, narrowed, line


class Parameter:
    def __init__(self, kind, name):
        self.kind, self.name = kind, name


class Method:
    FLAGS = {"mutating", "native", "args-last-first"}

    def __init__(self, name, is_static, parameters, result, flags, line):
        self.name, self.is_static, self.parameters, self.result = name, is_static, parameters, result
        self.flags, self.line = flags, line

    @property
    def has_adapter(self):
        return "native" not in self.flags


class Operator:
    def __init__(self, symbol, operands, result, line):
        self.symbol, self.operands, self.result, self.line = symbol, operands, result, line


class ModelClass:
    def __init__(self, qualified, base, flags, table):
        self.qualified, self.base, self.flags, self.table = qualified, base, flags, table
        self.fields = []   # declared and narrowed, in declaration order
        self.methods = []  # in declaration order

    @property
    def bundle(self):
        return names.bundle_of(self.qualified)

    @property
    def has_on_init(self):
        return "onInit" in self.flags


class Bundle:
    def __init__(self, name, path, line):
        self.name, self.path, self.line = name, path, line
        self.includes = []
        self.operators = []
        self.classes = []


_KIND = r"\[?[A-Za-z_][\w:]*\]?"
_METHOD = re.compile(r"^(method|static)\s+(\w+)\s*\((.*)\)\s*->\s*(" + _KIND + r")\s*(.*)$")


def parse_kind(text, where, void_allowed=False):
    """void_allowed: a method's result, which alone may be a bare "void"."""
    is_list = text.startswith("[")
    if is_list != text.endswith("]"):
        raise TableError(f"{where}: unbalanced brackets in kind {text!r}")
    element = text.strip("[]")
    if not re.fullmatch(r"[A-Za-z_]\w*(::[A-Za-z_]\w*)*", element):
        raise TableError(f"{where}: {text!r} is not a kind")
    if element == "void" and (is_list or not void_allowed):
        raise TableError(f"{where}: {text!r} is not a kind; only a method's result may be void")
    return Kind(element, is_list)


def _check_name(name, what, where):
    problem = names.refusal(name)
    if problem:
        raise TableError(f"{where}: {what} name {name!r} {problem}")


def _check_new_member(cls, name, where):
    """A field's accessor and a method share the class's C++ scope: each name is declared once."""
    if any(member.name == name for member in cls.fields + cls.methods):
        raise TableError(f"{where}: {cls.qualified} declares {name} twice")


def _read_text(path):
    """The table's text, refused with its path where it cannot be read as UTF-8 text."""
    try:
        with open(path, "rb") as table:
            data = table.read()
    except FileNotFoundError:
        raise TableError(f"{path}: no such file") from None
    except IsADirectoryError:
        raise TableError(f"{path}: is a folder, not a table") from None
    except OSError as error:
        raise TableError(f"{path}: cannot be read ({error.strerror})") from None
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        line = data.count(b"\n", 0, error.start) + 1
        raise TableError(f"{path}:{line}: not UTF-8 text (byte 0x{data[error.start]:02x})") from None
    if "\r" in text:
        # Lines are counted at "\n" alone, so that every reader (editor, diff, this one) agrees on them.
        line = text.count("\n", 0, text.index("\r")) + 1
        raise TableError(f"{path}:{line}: carriage return (\\r); a table's lines end in \\n alone")
    return text


def _logical_lines(path):
    """Comment-free lines; a method's parameter list may run over several lines."""
    pending, start = "", 0
    for number, raw in enumerate(_read_text(path).split("\n"), 1):
        line = raw.split("#", 1)[0].rstrip()
        if not line.strip():
            continue
        if not pending:
            start = number
        pending = f"{pending} {line.strip()}" if pending else line.strip()
        if pending.count("(") == pending.count(")"):
            yield start, pending
            pending = ""
    if pending:
        raise TableError(f"{path}:{start}: unclosed parenthesis")


def parse_table(path):
    bundle, current = None, None
    operator_lines = {}  # (symbol, operand kinds) -> the line that declares the operator
    for number, line in _logical_lines(path):
        where = f"{path}:{number}"
        words = line.split()
        row = words[0]
        if row in ("bundle", "include") and len(words) != 2:
            raise TableError(f"{where}: {row} rows read: {row} <name>")
        if row == "bundle":
            if bundle is not None:
                raise TableError(f"{where}: a table declares one bundle; line {bundle.line} declares {bundle.name}")
            bundle = Bundle(words[1], path, number)
            continue
        if bundle is None:
            raise TableError(f"{where}: a table starts with its bundle row")
        if row == "include":
            bundle.includes.append(words[1])
        elif row == "operator":
            if len(words) != 5 or words[1] not in names.OPERATOR_WORDS:
                raise TableError(f"{where}: operator rows read: operator <+|-|*|/> <left> <right|-> <result>")
            operands = [parse_kind(w, where) for w in words[2:4] if w != "-"]
            # Registration keys name single operands only, and C++ has no unary "/".
            if any(k.is_list for k in operands):
                raise TableError(f"{where}: an operator's operands are single values, not lists")
            if len(operands) == 1 and words[1] == "/":
                raise TableError(f"{where}: operator / takes two operands")
            operator = Operator(words[1], operands, parse_kind(words[4], where), where)
            # Its registration key and its C++ declaration: the symbol and the operand kinds, not the result.
            signature = (operator.symbol, tuple(str(k) for k in operands))
            if signature in operator_lines:
                raise TableError(f"{where}: operator {operator.symbol} on {' and '.join(signature[1])} is already "
                                 f"declared at line {operator_lines[signature]}")
            operator_lines[signature] = number
            bundle.operators.append(operator)
        elif row == "class":
            match = re.fullmatch(r"class\s+([\w:]+)(?:\s*:\s*([\w:]+))?((?:\s+\w+)*)", line)
            if not match:
                raise TableError(f"{where}: class rows read: class <name> [: <base>] [onInit]")
            flags = set(match.group(3).split())
            if flags - {"onInit"}:
                raise TableError(f"{where}: unknown class flags {sorted(flags - {'onInit'})}")
            current = ModelClass(match.group(1), match.group(2) or names.ROOT_CLASS, flags, path)
            for part in names.parts(current.qualified):
                _check_name(part, "class", where)
            if names.bundle_of(current.qualified) != bundle.name:
                raise TableError(f"{where}: {current.qualified} is not in bundle {bundle.name}")
            bundle.classes.append(current)
        elif row in ("field", "narrow"):
            if current is None or len(words) != 3:
                raise TableError(f"{where}: {row} rows read: {row} <name> <kind>, inside a class")
            _check_name(words[1], "field", where)
            _check_new_member(current, words[1], where)
            current.fields.append(Field(words[1], parse_kind(words[2], where), row == "narrow", where))
        elif row in ("method", "static"):
            match = _METHOD.match(line)
            if current is None or not match:
                raise TableError(f"{where}: method rows read: {row} <name>(<Kind> <name>, ...) -> <Kind> [flags]")
            parameters = []
            for text in filter(None, (p.strip() for p in match.group(3).split(","))):
                kind, _, name = text.rpartition(" ")
                if not kind or name == "args":
                    raise TableError(f"{where}: parameter {text!r} needs a kind and a name other than 'args'")
                _check_name(name, "parameter", where)
                if any(p.name == name for p in parameters):
                    raise TableError(f"{where}: {current.qualified}::{match.group(2)} names parameter {name} twice")
                parameters.append(Parameter(parse_kind(kind.strip(), where), name))
            _check_name(match.group(2), "method", where)
            _check_new_member(current, match.group(2), where)
            flags = set(match.group(5).split())
            if flags - Method.FLAGS:
                raise TableError(f"{where}: unknown method flags {sorted(flags - Method.FLAGS)}")
            current.methods.append(Method(match.group(2), row == "static", parameters,
                                          parse_kind(match.group(4), where, void_allowed=True), flags, where))
        else:
            raise TableError(f"{where}: unknown row {row!r}")
    if bundle is None:
        raise TableError(f"{path}: empty table")
    return bundle


class Index:
    """Every class of every table, so that listings can span bases from earlier bundles."""

    def __init__(self, bundles):
        self.bundles = {b.name: b for b in bundles}
        self.classes = {}
        for bundle in bundles:
            for cls in bundle.classes:
                if cls.qualified in self.classes:
                    raise TableError(f"{bundle.path}: {cls.qualified} is declared twice")
                self.classes[cls.qualified] = cls
        for bundle in bundles:
            for operator in bundle.operators:
                self._check_known(operator.operands + [operator.result], operator.line)
        for cls in self.classes.values():
            self._check(cls)

    def _check_known(self, kinds, where):
        for kind in kinds:
            if kind.is_object and kind.element not in self.classes:
                raise TableError(f"{where}: unknown class {kind.element}")

    def _check(self, cls):
        self.chain(cls)  # refuses unknown bases and cycles
        for method in cls.methods:
            self._check_known([p.kind for p in method.parameters] + [method.result], method.line)
        for field in cls.fields:
            self._check_known([field.kind], field.line)
            inherited = self.inherited_field(cls, field.name)
            if field.narrowed:
                if inherited is None:
                    raise TableError(f"{field.line}: {cls.qualified} narrows {field.name}, which no base declares")
                if inherited.kind.is_list != field.kind.is_list or not inherited.kind.is_object:
                    raise TableError(f"{field.line}: a narrowing keeps the field's shape (object or list of objects)")
                if not self.derives_from(field.kind.element, inherited.kind.element):
                    raise TableError(f"{field.line}: {field.kind.element} does not derive from {inherited.kind.element}")
            elif inherited is not None:
                raise TableError(f"{field.line}: {field.name} is already declared by a base; use narrow")
        # A class that narrows a list also reads it in place through <list>View (see emit_cpp), a
        # name that no field or method of its chain may take.
        chain = self.chain(cls)
        views = {names.list_view(f.name): f.name for link in chain for f in link.fields if f.narrowed and f.kind.is_list}
        # A field's accessor bears its name, which no method of the chain may take either.
        field_owners = {f.name: link.qualified for link in chain for f in link.fields}
        for link in chain:
            for what, member in [("field", f) for f in link.fields] + [("method", m) for m in link.methods]:
                if member.name in views:
                    raise TableError(f"{member.line}: {what} name {member.name!r} is the view of the narrowed "
                                     f"list {views[member.name]}")
                if what == "method" and member.name in field_owners:
                    raise TableError(f"{member.line}: method name {member.name!r} is a field of "
                                     f"{field_owners[member.name]}")

    def chain(self, cls):
        """The class and its generated bases, most derived first."""
        result, seen = [], set()
        while cls is not None:
            if cls.qualified in seen:
                raise TableError(f"{cls.table}: the bases of {cls.qualified} form a cycle")
            seen.add(cls.qualified)
            result.append(cls)
            if cls.base == names.ROOT_CLASS:
                break
            if cls.base not in self.classes:
                raise TableError(f"{cls.table}: unknown base {cls.base} of {cls.qualified}")
            cls = self.classes[cls.base]
        return result

    def derives_from(self, derived, base):
        return any(c.qualified == base for c in self.chain(self.classes[derived]))

    def inherited_field(self, cls, name):
        """The field a base of cls stores under this name (its declaration, not a narrowing)."""
        for base in self.chain(cls)[1:]:
            for field in base.fields:
                if field.name == name and not field.narrowed:
                    return field
        return None

    def storage_field(self, cls, field):
        """The declaration whose member holds a field's value."""
        return self.inherited_field(cls, field.name) if field.narrowed else field

    def chain_fields(self, cls):
        """Every field of the chain, once, as the most derived class sees it, in byte order of the names."""
        fields = {}
        for link in reversed(self.chain(cls)):
            for field in link.fields:
                fields[field.name] = field
        return [fields[name] for name in sorted(fields, key=lambda n: n.encode())]

    def referenced_classes(self, cls):
        """Classes a class's header or bodies need: field kinds, method kinds."""
        kinds = [f.kind for f in cls.fields]
        for method in cls.methods:
            kinds += [p.kind for p in method.parameters] + [method.result]
        return {k.element for k in kinds if k.is_object}


def load(paths):
    bundles = {}
    for path in sorted(paths):
        bundle = parse_table(path)
        # The bundle's files are written from one table: a second would replace the first's classes.
        if bundle.name in bundles:
            first = bundles[bundle.name]
            raise TableError(f"{bundle.path}:{bundle.line}: bundle {bundle.name} is already declared by "
                             f"{first.path}:{first.line}")
        bundles[bundle.name] = bundle
    return Index(list(bundles.values()))
