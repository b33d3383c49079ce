"""Lists handed over as plain Python lists: reals to and from Python lists with their exact errors,
and objects under their most derived registered class."""

import decimal
import math

import pytest

import _Lumeq
import KelvoSample as S
import Kestu_d as K
import Lumeq as L
import Tarnel as T
import Tarnel_d as TD
from conftest import raises, run_python


class Real(float):
    pass


class Numbers(list):
    pass


STATISTICS = ["mean", "median", "harmonicMean", "min", "max", "sum"]


@pytest.mark.parametrize("math_module", [T, TD], ids=["_Tarnel", "_Tarnel_d"])
@pytest.mark.parametrize("argument,text", [
    ((1.0, 2.0), "not a list"), (3, "not a list"), ("12", "not a list"), (L.AnyVector(), "not a list"),
    ([1.0, "x"], "list must contain numbers"), ([decimal.Decimal(1)], "list must contain numbers"),
    ([1.0, None], "list must contain numbers"),
])
def test_real_list_arguments_are_refused_with_exact_texts(math_module, argument, text):
    raises(TypeError, text, math_module.Utils.sum, argument)


@pytest.mark.parametrize("math_module", [T, TD], ids=["_Tarnel", "_Tarnel_d"])
@pytest.mark.parametrize("statistic", STATISTICS)
def test_every_statistic_takes_a_python_list(math_module, statistic):
    assert getattr(math_module.Utils, statistic)([2.0, 2]) == 2.0 * (statistic == "sum") + 2.0
    raises(TypeError, "not a list", getattr(math_module.Utils, statistic), (2.0,))


@pytest.mark.parametrize("math_module", [T, TD], ids=["_Tarnel", "_Tarnel_d"])
def test_real_list_arguments(math_module):
    total = math_module.Utils.sum
    assert (total([1, 2.5, True]), total(None), total([]), total(Numbers([Real(1.5), 2]))) == (4.5, 0.0, 0.0, 3.5)
    assert math_module.Utils.max([2**53, -1.0]) == 2.0**53
    with pytest.raises(OverflowError):
        total([10**400])  # an int too large for a real ends the call


@pytest.mark.parametrize("builder,count", [(T.Matrix3x3.fromRows, 3), (T.Matrix3x3.fromColumns, 3),
                                           (T.Matrix4x4.fromRows, 4), (T.Matrix4x4.fromColumns, 4)])
def test_matrix_builders_convert_from_left_to_right(builder, count):
    rows = [[float(r * count + c) for c in range(count)] for r in range(count)]
    built = builder(*rows)
    transposed = builder.__name__.endswith("fromColumns")
    assert built.e01() == (rows[1][0] if transposed else rows[0][1])
    # The second argument is refused before the third, which would be refused too, is looked at.
    raises(TypeError, "not a list", builder, rows[0], tuple(rows[1]), *(["x"],) * (count - 2))
    raises(TypeError, "list must contain numbers", builder, rows[0], ["x"], *((1.0,),) * (count - 2))


def test_real_list_results():
    node = S.Node()
    node.setDynamic("samples", L.Any.fromArray([L.Any(1.5), L.Any(math.inf), L.Any(math.nan)]))
    samples = node.samples()
    assert type(samples) is list and samples[:2] == [1.5, math.inf] and math.isnan(samples[2])
    assert S.Point.spread([3, 1.0, 2]) == 2.0


def test_object_lists_come_out_under_their_most_derived_classes():
    parent = S.Node()
    leaf, branch = S.Tree_Leaf(), S.Tree_Branch()
    parent.setDynamic("children", L.Any.fromArray([L.Any(leaf), L.Any(branch), L.Any(S.Tree_Seed()), L.Any(parent)]))
    children = parent.children()
    assert [type(child) for child in children] == [S.Tree_Leaf, S.Tree_Branch, S.Tree_Seed, S.Node]
    assert children is not parent.children() and S.Node().children() == []
    children.append(S.Node())
    assert len(parent.children()) == 4  # the list and the field are independent
    leaf.setDynamic("colour", L.Any.fromString("green"))
    assert children[0].colour() == "green"  # items share their objects with the field
    # A leaf narrows its children to leaves: a branch is stored as an empty entry, which is None.
    leaf.setDynamic("children", L.Any.fromArray([L.Any(S.Tree_Leaf()), L.Any(branch)]))
    assert [type(child) for child in S.Node.children(leaf)] == [S.Tree_Leaf, type(None)]


def test_single_objects_come_out_under_their_most_derived_classes():
    signal = K.Signals_RealInputSignal()
    assert type(L.Any(signal).asObject()) is K.Signals_RealInputSignal
    assert L.Object().getOwner() is None and _Lumeq.Object_getOwner(signal) is None
    objects = L.ObjectVector([T.Vec3.fromXYZ(1, 2, 3), None, signal])
    assert type(objects[0]) is L.Object  # by position: the declared class
    assert type(objects.pop()) is K.Signals_RealInputSignal
    assert objects.pop() is None
    assert type(objects.pop()) in (T.Vec3, TD.Vec3) and len(objects) == 0
    raises(IndexError, "pop from empty container", objects.pop)
    raises(RuntimeError, "Any does not represent an Object", L.Any(1.0).asObject)


def test_the_class_depends_on_the_modules_loaded():
    # The Physics module's table is loaded but its companion is not: an entry without a Python class.
    out = run_python("import Lumeq, _Kestu_d\n"
                     "signal = _Kestu_d.new_Signals_RealInputSignal()\n"
                     "print(Lumeq.Any(signal).asObject())\n")
    assert "std::shared_ptr< Physics::Signals::RealInputSignal > *" in out and "Swig Object" in out
    out = run_python("import Lumeq, Kestu_d\n"
                     "print(type(Lumeq.Any(Kestu_d.Signals_RealInputSignal()).asObject()).__name__)\n")
    assert out.strip() == "Signals_RealInputSignal"
