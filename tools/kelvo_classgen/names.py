"""Every naming rule of the generated code, in one place.

A model class is named by its qualified C++ name ("Physics3D::Bodies::Inertia"); everything else
(registry keys, member and function names, file paths, binding names) is derived here.
"""

ROOT_CLASS = "Kelvo::Core::Object"

OPERATOR_WORDS = {"+": "Plus", "-": "Minus", "*": "Star", "/": "Slash"}

SCALAR_KINDS = {"Real": "double", "Int": "std::int64_t", "Bool": "bool", "String": "std::string"}

# Names a table may not give a class, field, method or parameter: the generated code would not
# compile, or would hide or override the protocol that every model class inherits from the root.
CPP_KEYWORDS = frozenset("""
    alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t char32_t
    class compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield
    decltype default delete do double dynamic_cast else enum explicit export extern false float for friend
    goto if inline int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private
    protected public register reinterpret_cast requires return short signed sizeof static static_assert
    static_cast struct switch template this thread_local throw true try typedef typeid typename union
    unsigned using virtual void volatile wchar_t while xor xor_eq""".split())
PROTOCOL_NAMES = frozenset("""
    Object onInit setDynamic getDynamic callDynamic extractEntriesTo extractObjectFieldsTo triggerOnInit
    getName setName getOwner getType getTypeList get getValues initField internal_get staticTypeList""".split())


def refusal(name):
    """Why a table may not use this name, or None."""
    if name in CPP_KEYWORDS:
        return "is a C++ keyword"
    if name in PROTOCOL_NAMES:
        return "is a name of the generated protocol"
    return None


def parts(qualified):
    """"Physics3D::Bodies::Inertia" -> ["Physics3D", "Bodies", "Inertia"]."""
    return qualified.split("::")


def namespace(qualified):
    return "::".join(parts(qualified)[:-1])


def short_name(qualified):
    return parts(qualified)[-1]


def bundle_of(qualified):
    return parts(qualified)[0]


# ---- Registry keys ----

def factory_key(qualified):
    return qualified


def static_method_key(qualified, method):
    return f"{qualified}::{method}"


def type_name(kind):
    """Operand type names inside operator keys: models with dots, reals as "Real"."""
    return kind if kind in SCALAR_KINDS else kind.replace("::", ".")


def operator_key(bundle, symbol, operands):
    return f"{bundle}::operator_{symbol}" + "".join(f"::{type_name(k)}" for k in operands)


# ---- C++ names ----

def member(field):
    return f"m_{field}"


def factory_function(qualified):
    """Lives in the class's namespace: Math::Vec3__factory__create."""
    return f"{short_name(qualified)}__factory__create"


def list_view(field):
    """The accessor that reads a narrowed list in place: childrenView."""
    return f"{field}View"


def method_table(qualified):
    return "__".join(parts(qualified)) + "__methodMap"


def adapter(qualified, method):
    """Math_Vec3_wrapper_length, Physics3D__Bodies_Inertia_wrapper_symmetric_tensor."""
    return "__".join(parts(qualified)[:-1]) + f"_{short_name(qualified)}_wrapper_{method}"


def operator_token(kind):
    return kind if kind in SCALAR_KINDS else kind.replace("::", "_")


def operator_adapter(symbol, operands):
    """Lives in the bundle's namespace: Math::operator_Star_Real_Math_Quat."""
    return f"operator_{OPERATOR_WORDS[symbol]}_" + "_".join(operator_token(k) for k in operands)


def register_function(bundle):
    return f"{bundle}_register_factories"


def pointer_alias(qualified):
    return f"{short_name(qualified)}Ptr"


# ---- Files ----

def header_path(qualified):
    """Include path of a class's generated header: "Physics3D/Bodies/Inertia.h"."""
    return "/".join(parts(qualified)) + ".h"


def forward_header(bundle):
    return f"{bundle}/{bundle}Forward.h"


def operators_header(bundle):
    """The header that declares the bundle's free operators, each once: "Math/MathOperators.h"."""
    return f"{bundle}/{bundle}Operators.h"


def registration_header(bundle):
    """The public header that declares the bundle's registration entry point."""
    return f"{bundle}/{bundle}Registration.h"


def source_file(bundle):
    return f"{bundle}Generated.cpp"


def registration_list(bundle):
    """The bundle's classes and registration steps as data, beside its source."""
    return f"{bundle}Registration.txt"


def registered_names(bundle):
    """The registered names as C++ arrays, beside the registration list."""
    return f"{bundle}RegisteredNames.h"


def registered_names_struct(bundle):
    """Kelvo::Registered::Math: a struct per bundle, so that no class of the bundle can meet it."""
    return f"Kelvo::Registered::{bundle}"


def swig_file(bundle):
    return f"{bundle}Classes.i"


# ---- Python binding names ----

def binding_class(qualified):
    """The class below its bundle's namespace: Joints_HingeJoint, Vec3."""
    return "_".join(parts(qualified)[1:])


def binding_vector(qualified):
    return "_".join(parts(qualified)) + "_Vector"
