"""How refused calls and native failures surface: argument counts, wrong kinds, null references,
emptied proxies and native exceptions, with their exact texts."""

import sys

import pytest

import _Dimra
import _Kestu_d
import _Lumeq
import _Tarnel
import Dimra as D
import Kestu_d as K
import Lumeq as L
import Tarnel as T
from conftest import raises


def emptied_vector():
    vector = T.Vec3.fromXYZ(1, 2, 3)
    _Tarnel.delete_Vec3(vector)
    return vector


def cpython_wording(text):
    """CPython's own text for a function that takes no arguments: from 3.9 on it names the function's
    module, as text does; 3.8 gives the function's name alone."""
    return text if sys.version_info >= (3, 9) else text.split(".", 1)[1]


signal = K.Signals_RealInputSignal()
group = D.CollisionGroup()
CASES = [
    # argument counts
    (_Kestu_d.Signals_RealInputSignal_setDynamic, (signal, "value"), TypeError,
     "Signals_RealInputSignal_setDynamic expected 3 arguments, got 2"),
    (_Tarnel.Vec3_fromXYZ, (1.0, 2.0), TypeError, "Vec3_fromXYZ expected 3 arguments, got 2"),
    (_Tarnel.new_Vec3, (1.0,), TypeError, cpython_wording("_Tarnel.new_Vec3() takes no arguments (1 given)")),
    (_Dimra.CollisionGroup_setDynamic, (group, "systems"), TypeError, "CollisionGroup_setDynamic expected 3 arguments, got 2"),
    (_Dimra.new_CollisionGroup, (group,), TypeError,
     cpython_wording("_Dimra.new_CollisionGroup() takes no arguments (1 given)")),
    # arguments of the wrong kind
    (_Kestu_d.Signals_RealInputSignal_setDynamic, (signal, "value", 1.0), TypeError,
     "in method 'Signals_RealInputSignal_setDynamic', argument 3 of type 'Kelvo::Core::Any &&'"),
    (_Kestu_d.Signals_InputSignal_target, (L.Object(),), TypeError,
     "in method 'Signals_InputSignal_target', argument 1 of type 'Physics::Signals::InputSignal const *'"),
    (_Kestu_d.Signals_RealInputSignal_create, (1.0, T.Vec3()), TypeError,
     "in method 'Signals_RealInputSignal_create', argument 2 of type 'std::shared_ptr< Physics::Signals::Input >'"),
    (_Tarnel.Vec3_fromXYZ, (1.0, "2", 3.0), TypeError, "in method 'Vec3_fromXYZ', argument 2 of type 'double'"),
    (_Dimra.CollisionGroup_setDynamic, (group, "systems", 1.0), TypeError,
     "in method 'CollisionGroup_setDynamic', argument 3 of type 'Kelvo::Core::Any &&'"),
    (_Lumeq.Object_callDynamic, (L.Object(), "f", [1.0]), TypeError,
     "in method 'Object_callDynamic', argument 3 of type "
     "'std::vector< Kelvo::Core::Any,std::allocator< Kelvo::Core::Any > > const &'"),
    (_Lumeq.Token_line_set, (L.Token(), -1), OverflowError, "in method 'Token_line_set', argument 2 of type 'Kelvo::line_t'"),
    # None where a reference is required, as the object, or an emptied proxy
    (_Kestu_d.Signals_RealInputSignal_setDynamic, (signal, None, L.Any()), ValueError,
     "invalid null reference in method 'Signals_RealInputSignal_setDynamic', argument 2 of type 'std::string const &'"),
    (_Dimra.CollisionGroup_setDynamic, (group, None, L.Any()), ValueError,
     "invalid null reference in method 'CollisionGroup_setDynamic', argument 2 of type 'std::string const &'"),
    (_Lumeq.Object_setDynamic, (L.Object(), "k", None), ValueError,
     "invalid null reference in method 'Object_setDynamic', argument 3 of type 'Kelvo::Core::Any &&'"),
    (_Kestu_d.Signals_InputSignal_target, (None,), ValueError,
     "invalid null reference in method 'Signals_InputSignal_target', argument 1 of type "
     "'Physics::Signals::InputSignal const *'"),
    (_Tarnel.Vec3_x, (emptied_vector(),), ValueError,
     "invalid null reference in method 'Vec3_x', argument 1 of type 'Math::Vec3 const *'"),
    (_Lumeq.Object_getName, (emptied_vector(),), ValueError,
     "invalid null reference in method 'Object_getName', argument 1 of type 'Kelvo::Core::Object const *'"),
    (_Lumeq.StringVector___len__, (None,), ValueError,
     "invalid null reference in method 'StringVector___len__', argument 1 of type 'std::vector< std::string > const *'"),
    # native exceptions carry their message
    (_Lumeq.Any_asReal, (L.Any.fromString("s"),), RuntimeError, "Any does not represent a Real"),
    (_Tarnel.Vec3_dot, (T.Vec3(), None), RuntimeError, "Math::Vec3::dot: rhs is empty"),
    (_Dimra.CollisionGroup_setDynamic, (group, "bodies", L.Any(1.0)), RuntimeError, "Any does not represent an Array"),
]


@pytest.mark.parametrize("function,arguments,error,text", CASES, ids=[f"{c[0].__name__}-{i}" for i, c in enumerate(CASES)])
def test_refused_calls(function, arguments, error, text):
    raises(error, text, function, *arguments)


def test_a_failing_argument_ends_the_call_before_anything_runs():
    target = L.Object()
    value = L.Any.fromString("kept")
    raises(ValueError, "invalid null reference in method 'Object_setDynamic', argument 2 of type 'std::string const &'",
           _Lumeq.Object_setDynamic, target, None, value)
    assert value.asString() == "kept" and target.getDynamic("k").isUndefined()


def test_overloaded_function_without_a_matching_form():
    with pytest.raises(TypeError) as refused:
        _Lumeq.new_Token(1, 2)
    text = str(refused.value)
    assert text.startswith("Wrong number or type of arguments for overloaded function 'new_Token'.\n"
                           "  Possible C/C++ prototypes are:\n")
    assert "    Kelvo::Token::Token()\n" in text


def test_deleted_and_moved_proxies_fail_cleanly():
    vector = T.Vec3.fromXYZ(1, 2, 3)
    _Tarnel.delete_Vec3(vector)
    _Tarnel.delete_Vec3(vector)  # a second delete finds the proxy empty
    with pytest.raises(ValueError):
        vector.length()
    assert L.Any(vector).isUndefined()  # an empty reference is no object
    value = L.Any(2.0)
    _Lumeq.delete_Any(value)
    raises(ValueError, "invalid null reference in method 'Any_asReal', argument 1 of type 'Kelvo::Core::Any const *'",
           value.asReal)
    del vector, value  # their deaths free nothing twice
