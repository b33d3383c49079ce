"""Between modules: one shared registry of types, so that an object made by one module is accepted by
another; each module with its own native state (method tables, default logger); every class of every
generated class list known to the registry with its casts to the root."""

import ctypes
import re
import shutil
import subprocess

import pytest

import _Dimra
import _Fenvo
import _Fenvo_d
import _Haptor
import _KelvoSample
import _Kestu_d
import _Lumeq
import _Tarnel
import _Tarnel_d
import Fenvo as F
import KelvoSample as S
import Kestu_d as K
import Lumeq as L
import Tarnel as T
import Tarnel_d as TD
from conftest import run_python


def test_objects_cross_modules():
    signal = K.Signals_Vec3OutputSignal.create(T.Vec3.fromXYZ(1, 2, 3), K.Signals_Output())
    # A Physics object through the core module's Object functions, by the registered up-cast.
    assert L.Object.getName(signal) == "" and list(L.Object.getTypeList(signal))[-1] == "Physics::Signals::Vec3OutputSignal"
    L.Object.setDynamic(signal, "note", L.Any.fromString("extra"))
    assert signal.getDynamic("note").asString() == "extra"
    fields = L.ObjectVector()
    signal.extractObjectFieldsTo(fields)
    assert [list(L.Object.getTypeList(f))[-1] for f in fields] == ["Physics::Signals::Output", "Math::Vec3"]
    # A core Any given to a Math setDynamic; a Math object stored into a Physics field.
    vector = TD.Vec3()
    vector.setDynamic("x", L.Any(5.0))
    signal.setDynamic("value", L.Any(vector))
    assert vector.x() == 5.0 and signal.value().x() == 5.0
    signal.setDynamic("value", L.Any(K.Signals_Output()))  # another class is stored as empty
    assert signal.value() is None


@pytest.mark.parametrize("release,debug,made,use,answer", [
    ("Tarnel", "Tarnel_d", "Vec3.fromXYZ(3, 4, 0)", "Vec3.length", "5.0"),
    ("Fenvo", "Fenvo_d", "Signals_RobotInputSignal.create([0.5], [], [], None)", "Signals_RobotInputSignal.angles", "[0.5]"),
])
def test_both_builds_of_a_bundle_share_one_entry_per_class(release, debug, made, use, answer):
    out = run_python(f"import {release}, {debug}\n"
                     f"made = {release}.{made}\n"
                     f"print(type(made).__module__, {release}.{use}(made), {debug}.{use}(made))\n")
    assert out.split() == [debug, answer, answer]  # the class registered last


def register(module, context):
    bundle = {_Tarnel: "Math", _Tarnel_d: "Math", _Kestu_d: "Physics", _Haptor: "DriveTrain", _Dimra: "Simulation",
              _Fenvo: "Robotics", _Fenvo_d: "Robotics", _KelvoSample: "Sample"}[module]
    getattr(ctypes.CDLL(module.__file__), f"{bundle}_register_factories")(ctypes.c_void_p(int(context.this)))


@pytest.mark.parametrize("release,debug,make,method,arguments,answered", [
    (_Tarnel, _Tarnel_d, lambda module: module.Vec3_fromXYZ(3, 4, 0), "length", lambda: [],
     lambda answer: answer.asReal() == 5.0),
    (_Fenvo, _Fenvo_d, lambda module: L.Any(module.new_Signals_RobotInput()).asObject(), "process",
     lambda: [L.Any(F.Signals_RobotInputSignal.create([], [], [], None))], lambda answer: answer.isArray()),
], ids=["Math", "Robotics"])
def test_each_module_keeps_its_own_method_tables(release, debug, make, method, arguments, answered):
    made_by_release, made_by_debug = make(release), make(debug)
    context = L.EvaluatorContext()
    register(release, context)
    # An object's dynamic methods are those of the module that built it: only the release build's are filled.
    assert answered(made_by_release.callDynamic(method, arguments()))
    assert made_by_debug.callDynamic(method, arguments()).isUndefined()
    register(debug, context)
    assert answered(made_by_debug.callDynamic(method, arguments()))


ROBOTICS = ["Math", "Physics", "Physics3D", "Physics1D", "DriveTrain", "Robotics"]
ENTRY_POINTS = [
    (_Lumeq, []), (_Tarnel, ["Math"]), (_Tarnel_d, ["Math"]), (_Kestu_d, ["Math", "Physics"]),
    (_Haptor, ROBOTICS[:-1]), (_Dimra, ["Math", "Physics", "Simulation"]), (_Fenvo, ROBOTICS), (_Fenvo_d, ROBOTICS),
]
# What a host calls of the model evaluator that _Fenvo_d alone carries (with both constructor and
# three destructor variants).
EVALUATOR_HOST_API = [
    "Kelvo::Core::Evaluator::Evaluator(std::shared_ptr<Kelvo::Core::EvaluatorContext>, std::shared_ptr<Kelvo::ErrorReporter>)",
] * 2 + ["Kelvo::Core::Evaluator::~Evaluator()"] * 3 + [
    "Kelvo::Core::Evaluator::evalModel(std::shared_ptr<Kelvo::ModelDeclaration> const&)",
    "typeinfo for Kelvo::Core::Evaluator", "typeinfo name for Kelvo::Core::Evaluator", "vtable for Kelvo::Core::Evaluator",
]


def defined_symbols(module, *options):
    """(kind, demangled name) of each symbol the module's file defines."""
    listed = subprocess.run(["nm", "-C", "--defined-only", *options, module.__file__], capture_output=True, text=True,
                            check=True)
    return [tuple(line.split(maxsplit=2)[1:]) for line in listed.stdout.splitlines()]


@pytest.mark.skipif(not shutil.which("nm"), reason="needs nm")
@pytest.mark.parametrize("module,entry_points", ENTRY_POINTS, ids=[m.__name__ for m, _ in ENTRY_POINTS])
def test_modules_export_only_their_entry_points(module, entry_points):
    """Nothing else is shared between modules at load time: each keeps its own default logger,
    method tables and SWIG type traits."""
    exported = sorted(name for _, name in defined_symbols(module, "-D"))
    host_api = EVALUATOR_HOST_API if module is _Fenvo_d else []
    assert exported == sorted([f"PyInit_{module.__name__}"] + [f"{b}_register_factories" for b in entry_points] + host_api)


EVALUATOR_CODE = ["Kelvo::Core::Evaluator::evalModel(", "Kelvo::Core::ExpressionEvaluator::", "Kelvo::SortedAssignment::create("]


@pytest.mark.skipif(not shutil.which("nm"), reason="needs nm")
@pytest.mark.parametrize("module", [m for m, _ in ENTRY_POINTS], ids=[m.__name__ for m, _ in ENTRY_POINTS])
def test_only_the_debug_robotics_module_carries_the_model_evaluator(module):
    code = [name for kind, name in defined_symbols(module) if kind in "tT"]
    carried = [part for part in EVALUATOR_CODE if any(name.startswith(part) for name in code)]
    assert carried == (EVALUATOR_CODE if module is _Fenvo_d else [])


# The operations that SortedAssignment.cpp defines: _Fenvo_d carries them whole for the host,
# although its evaluator calls only some of them.
SORTED_ASSIGNMENT_OPERATIONS = {"create", "samePathAs", "shadows", "shadowedBy", "getOwningModel", "peekOwningModel",
                                "targetPathAsString", "getLastType", "getType", "resolveTypeOrNull", "nameOf"}


@pytest.mark.skipif(not shutil.which("nm"), reason="needs nm")
@pytest.mark.parametrize("module", [m for m, _ in ENTRY_POINTS], ids=[m.__name__ for m, _ in ENTRY_POINTS])
def test_only_the_debug_robotics_module_carries_the_sorted_assignments(module):
    """No other module has code of the class or of its paths, inline members included: the core
    module wraps a model's list of SortedAssignmentPtr without the class behind it."""
    prefix = "Kelvo::SortedAssignment::"
    operations = {re.split(r"[(\[]", name[len(prefix):])[0] for kind, name in defined_symbols(module)
                  if kind in "tTwW" and name.startswith(prefix)}
    if module is _Fenvo_d:
        assert SORTED_ASSIGNMENT_OPERATIONS <= operations
    else:
        assert operations == set()


def bundle_classes(module, bundle):
    """(Python class, qualified name) of every model class a bundle module wraps."""
    companion = __import__(module.__name__[1:])
    names = [n[len("new_"):] for n in dir(module) if n.startswith("new_") and not n.endswith("_Vector")]
    return [(getattr(companion, n), f"{bundle}::" + n.replace("_", "::")) for n in names]


GENERATED = (bundle_classes(_Tarnel, "Math") + bundle_classes(_Kestu_d, "Physics") + bundle_classes(_Haptor, "DriveTrain") +
             bundle_classes(_Dimra, "Simulation") + bundle_classes(_Fenvo, "Robotics") +
             bundle_classes(_Fenvo_d, "Robotics") + bundle_classes(_KelvoSample, "Sample"))


@pytest.mark.parametrize("python_class,qualified", GENERATED, ids=[q for _, q in GENERATED])
def test_every_generated_class_passes_through_the_core_module(python_class, qualified):
    made = python_class()
    assert list(L.Object.getTypeList(made))[-1] == qualified
    # Its registry entry, found by the readable name, is bound to its class (of the Math or Robotics
    # build whose companion module was imported last).
    assert type(L.Any(made).asObject()).__name__ == python_class.__name__
    held = L.ObjectVector([made])
    assert type(held.pop()).__name__ == python_class.__name__ and L.Object.getOwner(made) is None
    assert _Lumeq.Object_getDynamic(made, "no such key").isUndefined()


def test_an_object_comes_out_as_the_deepest_class_it_truly_is():
    # Its type list claims Sample::Tree::Leaf, but it is a Sample::Point: no class of the claimed
    # chain below the root can hold it.
    impostor = S.pointClaimingToBeALeaf()
    assert list(L.Object.getTypeList(impostor))[-1] == "Sample::Tree::Leaf"
    assert type(impostor) is L.Object
    assert type(L.Any(impostor).asObject()) is L.Object
    leaf = S.Tree_Leaf()
    assert type(L.Any(leaf).asObject()) is S.Tree_Leaf


class CastInfo(ctypes.Structure):
    pass


class TypeInfo(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("str", ctypes.c_char_p), ("dcast", ctypes.c_void_p),
                ("cast", ctypes.POINTER(CastInfo)), ("clientdata", ctypes.c_void_p), ("owndata", ctypes.c_int)]


CastInfo._fields_ = [("type", ctypes.POINTER(TypeInfo)), ("converter", ctypes.c_void_p),
                     ("next", ctypes.POINTER(CastInfo)), ("prev", ctypes.POINTER(CastInfo))]


class ModuleInfo(ctypes.Structure):
    pass


ModuleInfo._fields_ = [("types", ctypes.POINTER(ctypes.POINTER(TypeInfo))), ("size", ctypes.c_size_t),
                       ("next", ctypes.POINTER(ModuleInfo)), ("type_initial", ctypes.c_void_p),
                       ("cast_initial", ctypes.c_void_p), ("clientdata", ctypes.c_void_p)]


def registry_casts():
    """Mangled name of every entry of the shared registry (all loaded modules' tables) -> the mangled
    names of the entries that convert to it by a registered cast."""
    capsule = __import__("swig_runtime_data4").type_pointer_capsule
    get_pointer = ctypes.pythonapi.PyCapsule_GetPointer
    get_pointer.restype, get_pointer.argtypes = ctypes.c_void_p, [ctypes.py_object, ctypes.c_char_p]
    first = ctypes.cast(get_pointer(capsule, b"swig_runtime_data4.type_pointer_capsule"), ctypes.POINTER(ModuleInfo))
    casts, module = {}, first
    while True:
        for i in range(module.contents.size):
            entry = module.contents.types[i].contents
            sources, cast = casts.setdefault(entry.name.decode(), set()), entry.cast
            while cast:
                sources.add(cast.contents.type.contents.name.decode())
                cast = cast.contents.next
        module = module.contents.next
        if ctypes.addressof(module.contents) == ctypes.addressof(first.contents):
            return casts


def mangled(qualified):
    """The registry's names of a class's pointer and shared-pointer types."""
    plain = qualified.replace("::", "__")
    return [f"_p_{plain}", f"_p_std__shared_ptrT_{plain}_t"]


WRAPPED_CHAINS = [(qualified, list(L.Object.getTypeList(python_class()))) for python_class, qualified in GENERATED] + [
    ("Kelvo::ModelDeclaration", ["Kelvo::Node", "Kelvo::Type", "Kelvo::ModelDeclaration"])]


@pytest.mark.parametrize("qualified,chain", WRAPPED_CHAINS, ids=[q for q, _ in WRAPPED_CHAINS])
def test_every_base_of_every_wrapped_class_is_reached_by_a_registered_cast(qualified, chain):
    casts = registry_casts()
    missing = [f"{base_form} from {form}" for base in chain[:-1]
               for form, base_form in zip(mangled(qualified), mangled(base)) if form not in casts.get(base_form, ())]
    assert chain[-1] == qualified and not missing


@pytest.mark.parametrize("module,made,key", [("Kestu_d", "Interactions_Interaction", "charges"),
                                             ("Dimra", "CollisionGroup", "systems")])
def test_values_of_the_core_module_before_and_after_it_is_imported(module, made, key):
    out = run_python(f"import {module}\n"
                     f"made = {module}.{made}()\n"
                     f"print(type(made.getDynamic('{key}')).__name__)\n"
                     "import Lumeq\n"
                     f"value = made.getDynamic('{key}')\n"
                     "print(type(value).__name__, len(value.asArray()))\n")
    assert out.split() == ["SwigPyObject", "Any", "0"]


def test_every_module_makes_objects_after_the_runtime_module_left_sys_modules():
    # Test runners that restore sys.modules take SWIG's runtime module, which carries the registry,
    # out of it. Every module keeps looking types up by name (an object under its own class, lists of
    # objects, a refused string), and the registry keeps its classes' Python bindings (the core
    # module's, which published the registry, included).
    out = run_python("import gc, sys\n"
                     "import Lumeq, Tarnel, Tarnel_d, Kestu_d, Haptor, Dimra, Fenvo, Fenvo_d, KelvoSample\n"
                     "del sys.modules['swig_runtime_data4']\n"
                     "gc.collect()\n"
                     "for module in (Tarnel, Tarnel_d, Kestu_d, Haptor, Dimra, Fenvo, Fenvo_d, KelvoSample):\n"
                     "    native = sys.modules['_' + module.__name__]\n"
                     "    for name in [n[len('new_'):] for n in dir(native) if n.startswith('new_')]:\n"
                     "        made = getattr(module, name)()\n"
                     "        if name.endswith('_Vector'):\n"
                     "            assert len(getattr(module, name)([None, None])) == 2\n"
                     "            continue\n"
                     "        # Of the class registered last where both builds of a bundle are imported.\n"
                     "        assert type(Lumeq.Any(made).asObject()).__name__ == name\n"
                     "        assert type(Lumeq.ObjectVector([None, made]).pop()).__name__ == name\n"
                     "        assert type(made.getDynamic('no such key')) is Lumeq.Any, name\n"
                     "        try:\n"
                     "            made.setDynamic(1.0, Lumeq.Any())\n"
                     "        except TypeError:\n"
                     "            pass\n"
                     "    print(module.__name__)\n")
    assert out.split() == ["Tarnel", "Tarnel_d", "Kestu_d", "Haptor", "Dimra", "Fenvo", "Fenvo_d", "KelvoSample"]


# Defines check_own_classes(names): every object of every named module, given to the core module's
# Any, comes back under its own class (by name: where both builds of a bundle are loaded, the class
# registered last), which holds only while all of them share one registry.
CHECK_OWN_CLASSES = """
import sys


def check_own_classes(names):
    import Lumeq
    for name in names:
        module, native = sys.modules[name], sys.modules['_' + name]
        made = [Lumeq.Object('core')] if name == 'Lumeq' else [
            getattr(module, n[len('new_'):])() for n in dir(native) if n.startswith('new_') and not n.endswith('_Vector')]
        came = [type(Lumeq.Any(m).asObject()).__name__ for m in made]
        assert made and came == [type(m).__name__ for m in made], (name, came)
"""

# Each module imported on its own thread, all released at once, the threads switching as often as the
# interpreter can. The modules look SWIG's runtime module up in sys.modules, which imports nothing, so
# with the modules as they are the hold below fires 0 times: no thread imports swig_runtime_data4. It
# guards against a return to a look-up by import (PyCapsule_Import, as SWIG's runtime does unless told
# otherwise), whose module could find no registry while another thread's module was still publishing
# one, and publish a second: every thread that imports SWIG's runtime module is held right after that
# look-up until each other thread has looked too or has finished its import, so that were looking and
# publishing two steps again, each module would publish a registry of its own.
THREADED_IMPORTS = CHECK_OWN_CLASSES + """
import builtins, threading
sys.setswitchinterval(1e-6)
names = sys.argv[1:]
released = threading.Barrier(len(names))
progress = threading.Condition()
looked, finished = set(), set()
plain_import = builtins.__import__


def import_held_after_looking_for_the_runtime(name, *args, **kwargs):
    try:
        return plain_import(name, *args, **kwargs)
    finally:
        if name == 'swig_runtime_data4' and threading.current_thread() in loaders:
            with progress:
                looked.add(threading.current_thread())
                progress.notify_all()
                progress.wait_for(lambda: len(looked | finished) == len(loaders))


def load(name):
    released.wait()
    try:
        __import__(name)
    finally:
        with progress:
            finished.add(threading.current_thread())
            progress.notify_all()


loaders = [threading.Thread(target=load, args=(name,)) for name in names]
builtins.__import__ = import_held_after_looking_for_the_runtime
for thread in loaders:
    thread.start()
for thread in loaders:
    thread.join()
builtins.__import__ = plain_import
check_own_classes(names)
print('one registry')
"""


def test_modules_imported_on_several_threads_at_once_share_one_registry():
    names = [module.__name__[1:] for module, _ in ENTRY_POINTS]
    assert run_python(THREADED_IMPORTS, *names) == "one registry\n"


@pytest.mark.parametrize("runtime", ["42", "types.ModuleType('swig_runtime_data4')"],
                         ids=["not a module", "a module whose registry is no capsule"])
def test_a_module_refuses_to_import_where_the_registry_cannot_be_had(runtime):
    out = run_python("import sys, types\n"
                     f"sys.modules['swig_runtime_data4'] = runtime = {runtime}\n"
                     "if isinstance(runtime, types.ModuleType):\n"
                     "    runtime.type_pointer_capsule = 'registry'\n"
                     "try:\n"
                     "    import Tarnel\n"
                     "except ImportError as error:\n"
                     "    print(error)\n")
    assert out == "the shared registry of types could not be found\n"


# A module is refused twice while SWIG's runtime module is broken (not a module, then a module whose
# registry is no capsule), and imported again once the runtime module is back; then the objects of
# every module imported come back under their own class.
REFUSED_THEN_RESTORED = CHECK_OWN_CLASSES + """
import types
before, refused, between = sys.argv[1].split(), sys.argv[2], sys.argv[3].split()
for name in before:
    __import__(name)
runtime = sys.modules.get('swig_runtime_data4')
no_capsule = types.ModuleType('swig_runtime_data4')
no_capsule.type_pointer_capsule = 'registry'
for broken in (42, no_capsule):
    sys.modules['swig_runtime_data4'] = broken
    try:
        __import__(refused)
        print('imported')
    except ImportError as error:
        print(error)
if runtime is None:
    del sys.modules['swig_runtime_data4']
else:
    sys.modules['swig_runtime_data4'] = runtime
for name in between + [refused]:
    __import__(name)
check_own_classes(before + between + [refused])
print('joined')
"""

# (imported before, refused and retried, imported between the repair and the retry)
RETRIES = [
    ([], "Tarnel", []),
    ([], "Tarnel", ["Lumeq"]),
    (["Lumeq"], "Tarnel", []),
    (["Lumeq", "Tarnel_d"], "Fenvo_d", ["Dimra"]),
    (["Tarnel"], "Lumeq", []),
]


@pytest.mark.parametrize("before,refused,between", RETRIES, ids=[
    "the first module, publishing the registry on its retry",
    "the first module, joining on its retry the registry another published meanwhile",
    "a module imported after the core module",
    "a module imported after two others, before a third",
    "the core module, after a bundle module",
])
def test_a_refused_module_joins_the_one_registry_once_it_can_be_had(before, refused, between):
    out = run_python(REFUSED_THEN_RESTORED, " ".join(before), refused, " ".join(between))
    assert out.splitlines() == ["the shared registry of types could not be found"] * 2 + ["joined"]
