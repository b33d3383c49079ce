"""What Kelvo places in the global namespace on purpose, by shape: the one rule that
check-global-symbols.py (over the installed archives) and check-global-declarations.py (over the
installed headers) both apply, so that what a header may declare and what an archive may define
cannot drift apart.

Both name a function by its mangled name and that name demangled (c++filt's form), and
global_function tells which of these it is, or None:
- "entry point": a bundle's extern "C" <Bundle>_register_factories (unmangled);
- "adapter": a generated adapter, <Namespace>[__<Namespace>...]_<Class>_wrapper_<method> (what the
  class generator's names.adapter writes), taking the arguments (and for an instance method the
  object first) as the method tables call it;
- "Math operator": one of Math's free arithmetic operators, + - * / on shared Math vectors,
  quaternions and matrices and reals, with a Math operand (unary: negation).
"""

import re

BUNDLES = ("Math", "Physics", "Physics3D", "Physics1D", "DriveTrain", "Robotics", "Simulation")
ENTRY_POINT = re.compile(r"({})_register_factories".format("|".join(BUNDLES)))
ADAPTER = re.compile(r"({})(__[A-Za-z][A-Za-z0-9]*)*_[A-Za-z][A-Za-z0-9]*_wrapper_[A-Za-z_][A-Za-z0-9_]*".format(
    "|".join(BUNDLES)))
ADAPTER_ARGUMENTS = "std::vector<Kelvo::Core::Any, std::allocator<Kelvo::Core::Any> >"
ADAPTER_PARAMETERS = ([ADAPTER_ARGUMENTS], ["Kelvo::Core::Object*", ADAPTER_ARGUMENTS])
MATH_OPERAND = re.compile(r"std::shared_ptr<Math::(Vec3|Quat|Matrix3x3|Matrix4x4)>")
# A global function as c++filt writes it: its name and its parameters, nothing before the name;
# then any parts the compiler split off or specialised (" [clone .cold]", " [clone .isra.0]").
FUNCTION = re.compile(r"(?P<name>[A-Za-z_]\w*|operator[-+*/])\((?P<parameters>.*)\)( \[clone [.\w]+\])*")


def parameters(inside):
    """'double, std::shared_ptr<Math::Vec3> const&' -> the two parameters' types."""
    found, depth, start = [], 0, 0
    for at, char in enumerate(inside):
        depth += {"<": 1, "(": 1, ">": -1, ")": -1}.get(char, 0)
        if char == "," and depth == 0:
            found.append(inside[start:at].strip())
            start = at + 1
    return found + [inside[start:].strip()] if inside.strip() else found


def operand(parameter):
    """A parameter's type without a reference to const: 'std::shared_ptr<Math::Vec3> const&' ->
    'std::shared_ptr<Math::Vec3>'."""
    return re.sub(r"( const)?&$", "", parameter)


def is_math_operator(name, operands):
    if len(operands) == 1:
        return name == "operator-" and MATH_OPERAND.fullmatch(operands[0]) is not None
    return (len(operands) == 2 and any(MATH_OPERAND.fullmatch(o) for o in operands)
            and all(MATH_OPERAND.fullmatch(o) or o == "double" for o in operands))


def global_function(mangled, demangled):
    """'entry point', 'adapter', 'Math operator', or None for anything else."""
    if not mangled.startswith("_Z"):
        return "entry point" if ENTRY_POINT.fullmatch(mangled) else None
    function = FUNCTION.fullmatch(demangled)
    if not function:
        return None
    name, found = function.group("name"), parameters(function.group("parameters"))
    if ADAPTER.fullmatch(name) and found in ADAPTER_PARAMETERS:
        return "adapter"
    if name.startswith("operator") and is_math_operator(name, [operand(p) for p in found]):
        return "Math operator"
    return None
