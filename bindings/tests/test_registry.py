"""Between modules: one shared registry of types, so that an object made by one module is accepted by
another; each module with its own native state (method tables, default logger); every class of every
generated class list known to the registry with its casts to the root."""

import ctypes
import shutil
import subprocess

import pytest

import _KelvoSample
import _Kestu_d
import _Lumeq
import _Tarnel
import _Tarnel_d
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


def test_both_builds_of_a_bundle_share_one_entry_per_class():
    out = run_python("import Tarnel, Tarnel_d\n"
                     "vector = Tarnel.Vec3.fromXYZ(3, 4, 0)\n"
                     "print(type(vector).__module__, Tarnel.Vec3.length(vector), Tarnel_d.Vec3.length(vector))\n")
    assert out.split() == ["Tarnel_d", "5.0", "5.0"]  # the class registered last


def register(module, context):
    bundle = {_Tarnel: "Math", _Tarnel_d: "Math", _Kestu_d: "Physics", _KelvoSample: "Sample"}[module]
    getattr(ctypes.CDLL(module.__file__), f"{bundle}_register_factories")(ctypes.c_void_p(int(context.this)))


def test_each_module_keeps_its_own_method_tables():
    made_by_release, made_by_debug = _Tarnel.Vec3_fromXYZ(3, 4, 0), _Tarnel_d.Vec3_fromXYZ(3, 4, 0)
    context = L.EvaluatorContext()
    register(_Tarnel, context)
    # An object's dynamic methods are those of the module that built it: only _Tarnel's are filled.
    assert made_by_release.callDynamic("length", []).asReal() == 5.0
    assert made_by_debug.callDynamic("length", []).isUndefined()
    register(_Tarnel_d, context)
    assert made_by_debug.callDynamic("length", []).asReal() == 5.0


@pytest.mark.skipif(not shutil.which("nm"), reason="needs nm")
@pytest.mark.parametrize("module,entry_points", [
    (_Lumeq, []), (_Tarnel, ["Math"]), (_Tarnel_d, ["Math"]), (_Kestu_d, ["Math", "Physics"]),
], ids=["_Lumeq", "_Tarnel", "_Tarnel_d", "_Kestu_d"])
def test_modules_export_only_their_entry_points(module, entry_points):
    """Nothing else is shared between modules at load time: each keeps its own default logger,
    method tables and SWIG type traits."""
    listed = subprocess.run(["nm", "-D", "--defined-only", module.__file__], capture_output=True, text=True, check=True)
    exported = sorted(line.split()[-1] for line in listed.stdout.splitlines())
    assert exported == sorted([f"PyInit_{module.__name__}"] + [f"{b}_register_factories" for b in entry_points])


def bundle_classes(module, bundle):
    """(Python class, qualified name) of every model class a bundle module wraps."""
    companion = __import__(module.__name__[1:])
    names = [n[len("new_"):] for n in dir(module) if n.startswith("new_") and not n.endswith("_Vector")]
    return [(getattr(companion, n), f"{bundle}::" + n.replace("_", "::")) for n in names]


GENERATED = bundle_classes(_Tarnel, "Math") + bundle_classes(_Kestu_d, "Physics") + bundle_classes(_KelvoSample, "Sample")


@pytest.mark.parametrize("python_class,qualified", GENERATED, ids=[q for _, q in GENERATED])
def test_every_generated_class_passes_through_the_core_module(python_class, qualified):
    made = python_class()
    assert list(L.Object.getTypeList(made))[-1] == qualified
    # Its registry entry, found by the readable name, is bound to its class (of the Math build
    # whose companion module was imported last).
    assert type(L.Any(made).asObject()).__name__ == python_class.__name__
    held = L.ObjectVector([made])
    assert type(held.pop()).__name__ == python_class.__name__ and L.Object.getOwner(made) is None
    assert _Lumeq.Object_getDynamic(made, "no such key").isUndefined()


def test_values_of_the_core_module_before_and_after_it_is_imported():
    out = run_python("import Kestu_d\n"
                     "interaction = Kestu_d.Interactions_Interaction()\n"
                     "print(type(interaction.getDynamic('charges')).__name__)\n"
                     "import Lumeq\n"
                     "value = interaction.getDynamic('charges')\n"
                     "print(type(value).__name__, len(value.asArray()))\n")
    assert out.split() == ["SwigPyObject", "Any", "0"]
