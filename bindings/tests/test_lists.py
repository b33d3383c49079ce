"""Lists handed over as plain Python lists: reals to and from Python lists with their exact errors,
and objects under their most derived registered class."""

import decimal
import math

import pytest

import _Lumeq
import Dimra as D
import Fenvo as F
import Fenvo_d as FD
import Haptor as H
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


def test_collision_group_lists_come_out_under_their_most_derived_classes():
    group = D.CollisionGroup()
    system, body, shaft = K.System(), K.Bodies_Body(), H.Shaft()
    group.setDynamic("systems", L.Any.fromArray([L.Any(system), L.Any(body)]))  # a body is no system: an empty entry
    group.setDynamic("bodies", L.Any.fromArray([L.Any(body), L.Any(shaft)]))
    assert [type(part) for part in group.systems()] == [K.System, type(None)]
    assert [type(part) for part in group.bodies()] == [K.Bodies_Body, H.Shaft]  # a drive-train shaft, of another module
    assert group.geometries() == [] and group.geometries() is not group.geometries()
    bodies = group.bodies()
    bodies.append(body)
    del bodies[0]
    assert [type(part) for part in group.bodies()] == [K.Bodies_Body, H.Shaft]  # the list and the field are independent
    bodies[0].setDynamic("note", L.Any.fromString("shared"))
    assert shaft.getDynamic("note").asString() == "shared"  # items share their objects with the field


def test_collision_group_items_depend_on_the_modules_loaded():
    # Tables of the Physics and DriveTrain modules loaded, their companions not: entries without a Python class.
    out = run_python("import Lumeq, Dimra, _Kestu_d, _Haptor\n"
                     "group = Dimra.CollisionGroup()\n"
                     "group.setDynamic('systems', Lumeq.Any.fromArray([Lumeq.Any(_Kestu_d.new_System())]))\n"
                     "group.setDynamic('bodies', Lumeq.Any.fromArray([Lumeq.Any(_Haptor.new_Shaft())]))\n"
                     "print(group.systems() + group.bodies())\n"
                     "import Kestu_d, Haptor\n"
                     "print([type(part).__name__ for part in group.systems() + group.bodies()])\n")
    opaque, bound = out.splitlines()
    assert "'std::shared_ptr< Physics::System > *'" in opaque and "'std::shared_ptr< DriveTrain::Shaft > *'" in opaque
    assert bound == "['System', 'Shaft']"


def test_other_list_fields_come_out_as_sequence_objects():
    engine = H.Engine()
    engine.setDynamic("RPMTorqueList", L.Any.fromArray([L.Any(H.RPMTorquePair()), L.Any(H.Shaft())]))
    table = engine.RPMTorqueList()
    assert type(table) is H.DriveTrain_RPMTorquePair_Vector
    assert type(table[0]) is H.RPMTorquePair and table[1] is None
    joint = F.Joints_HingeJoint()
    joint.setDynamic("links", L.Any.fromArray([L.Any(F.Links_RigidBoxLink())]))
    links = joint.links()
    # Of the declared class, from the Robotics build whose companion module was imported last.
    assert [type(links).__name__, type(links[0]).__name__] == ["Robotics_Links_RigidLink_Vector", "Links_RigidLink"]
    links.append(F.Links_RigidLink())
    assert len(joint.links()) == 1  # a copy


ROBOTICS_BUILDS = pytest.mark.parametrize("robotics", [F, FD], ids=["_Fenvo", "_Fenvo_d"])


@ROBOTICS_BUILDS
def test_robot_signals_take_and_give_python_lists_of_reals(robotics):
    signal = robotics.Signals_RobotInputSignal.create([1, Real(2.5)], Numbers([0.5, True]), [], robotics.Signals_RobotInput())
    assert (signal.angles(), signal.angular_velocities(), signal.torques()) == ([1.0, 2.5], [0.5, 1.0], [])
    assert type(signal.angles()[1]) is float and signal.angles() is not signal.angles()
    assert robotics.Signals_RobotInputSignal.create(None, None, None, None).torques() == []
    source = K.Signals_Output()
    gathered = robotics.Signals_RobotOutputSignal.create(
        [K.Signals_RealOutputSignal.create(v, source) for v in (0.25, math.inf)],
        K.Physics_Signals_RealOutputSignal_Vector([K.Signals_RealOutputSignal.create(math.nan, source)]), source)
    assert gathered.angles() == [0.25, math.inf] and math.isnan(gathered.angular_velocities()[0])
    # The output signal's builder takes its lists of signals by the general rules: numbers are no signals.
    with pytest.raises(TypeError) as refused:
        robotics.Signals_RobotOutputSignal.create([0.25], [], source)
    assert str(refused.value).startswith("in method 'Signals_RobotOutputSignal_create', argument 1 of type")


@ROBOTICS_BUILDS
@pytest.mark.parametrize("arguments,text", [
    (([1.0], (2.0,), ["x"], None), "not a list"),  # the second list fails before the third is looked at
    (([1.0], [], [None], None), "list must contain numbers"),
    (([decimal.Decimal(1)], [], [], None), "list must contain numbers"),
    (((1.0,), [], [], "no target"), "not a list"),  # the lists are converted before the target
    (([], [], [], K.Signals_Output()),
     "in method 'Signals_RobotInputSignal_create', argument 4 of type 'std::shared_ptr< Physics::Signals::Input >'"),
])
def test_robot_input_signal_arguments_are_refused_from_left_to_right(robotics, arguments, text):
    raises(TypeError, text, robotics.Signals_RobotInputSignal.create, *arguments)


@ROBOTICS_BUILDS
def test_robot_endpoint_lists_come_out_under_their_most_derived_classes(robotics):
    robot_input, motor_input = robotics.Signals_RobotInput(), H.TorqueMotorInput()
    robot_input.setDynamic("torque_targets", L.Any.fromArray([L.Any(motor_input), L.Any(K.Signals_Input())]))
    targets = robot_input.torque_targets()
    assert [type(target) for target in targets] == [H.TorqueMotorInput, type(None)]  # of the DriveTrain module
    targets.append(motor_input)
    assert len(robot_input.torque_targets()) == 2
    assert robot_input.angle_targets() == [] and robot_input.angle_targets() is not robot_input.angle_targets()
    robot_input.setDynamic("angular_velocity_targets", L.Any.fromArray([L.Any(motor_input)]))
    assert robot_input.angular_velocity_targets() == [None]  # a torque input is no velocity input
    # Routing by position: one real input signal per torque target (the empty one included).
    routed = robot_input.process(robotics.Signals_RobotInputSignal.create([], [], [2.0, 3.0], robot_input))
    assert [type(signal) for signal in routed] == [K.Signals_RealInputSignal] * 2
    assert [signal.value() for signal in routed] == [2.0, 3.0]
    assert robot_input.process(None) == []
    robot_output = robotics.Signals_RobotOutput()
    robot_output.setDynamic("angle_sources", L.Any.fromArray([L.Any(K.Signals_Output())]))
    assert robot_output.angle_sources() == [None] and robot_output.angular_velocity_sources() == []


@pytest.mark.parametrize("robotics", ["Fenvo", "Fenvo_d"])
def test_routed_signals_are_real_input_signals_before_the_physics_module_is_imported(robotics):
    # Only the Robotics module's table is loaded: it knows the real input signal, which it does not
    # wrap, with its cast, and hands the routed signals out as such; the Physics module, imported
    # afterwards, takes them as its own class's objects.
    out = run_python(f"import Lumeq, {robotics} as robotics\n"
                     "robot_input = robotics.Signals_RobotInput()\n"
                     "robot_input.setDynamic('torque_targets', Lumeq.Any.fromArray([Lumeq.Any(Lumeq.Object())] * 2))\n"
                     "route = lambda: robot_input.process(robotics.Signals_RobotInputSignal.create([], [], [2.0, 3.0], None))\n"
                     "early = route()\n"
                     "print(early)\n"
                     "import Kestu_d\n"
                     "late = route()\n"
                     "print([type(signal).__name__ for signal in late])\n"
                     "print([Kestu_d.Signals_RealInputSignal.value(signal) for signal in early + late])\n")
    opaque, bound, values = out.splitlines()
    assert opaque.count("'std::shared_ptr< Physics::Signals::RealInputSignal > *'") == 2
    assert bound == "['Signals_RealInputSignal', 'Signals_RealInputSignal']"
    assert values == "[2.0, 3.0, 2.0, 3.0]"


@pytest.mark.parametrize("carrier", ["_Haptor", "_Fenvo", "_Fenvo_d"])
def test_an_object_of_a_class_no_module_wraps_comes_out_under_its_own_class(carrier):
    # Mate-axis data, a three-dimensional class that no module wraps and that no function of the
    # carrying module reaches, made by its static builder through the evaluator context.
    out = run_python(f"import ctypes, Lumeq, {carrier} as carrier\n"
                     "context = Lumeq.EvaluatorContext()\n"
                     "ctypes.CDLL(carrier.__file__).Physics3D_register_factories(ctypes.c_void_p(int(context.this)))\n"
                     "made = context.callStaticMethod('Physics3D::Interactions::MateAxisData::create', [Lumeq.Any(0.5)])\n"
                     "data = made.asObject()\n"
                     "print(data)\n"
                     "print(list(Lumeq.Object.getTypeList(data))[-1], Lumeq.Object.getDynamic(data, 'around_cross').asReal())\n")
    opaque, passed_back = out.splitlines()
    assert "Swig Object of type 'std::shared_ptr< Physics3D::Interactions::MateAxisData > *'" in opaque
    assert passed_back == "Physics3D::Interactions::MateAxisData 0.5"


def test_robot_items_depend_on_the_modules_loaded():
    # The Robotics, DriveTrain and Physics tables are loaded, their companions not.
    out = run_python("import Lumeq, Dimra, _Kestu_d, _Haptor, _Fenvo\n"
                     "robot_input = _Fenvo.new_Signals_RobotInput()\n"
                     "targets = Lumeq.Any.fromArray([Lumeq.Any(_Haptor.new_TorqueMotorInput())])\n"
                     "_Fenvo.Signals_RobotInput_setDynamic(robot_input, 'torque_targets', targets)\n"
                     "command = _Fenvo.Signals_RobotInputSignal_create([], [], [1.0], None)\n"
                     "group = Dimra.CollisionGroup()\n"
                     "group.setDynamic('systems', Lumeq.Any.fromArray([Lumeq.Any(_Fenvo.new_Robots_Robot())]))\n"
                     "items = lambda: (_Fenvo.Signals_RobotInput_torque_targets(robot_input) +\n"
                     "                 _Fenvo.Signals_RobotInput_process(robot_input, command) + group.systems())\n"
                     "print(items())\n"
                     "import Kestu_d, Haptor, Fenvo\n"
                     "print([type(item).__name__ for item in items()])\n")
    opaque, bound = out.splitlines()
    for name in ["DriveTrain::TorqueMotorInput", "Physics::Signals::RealInputSignal", "Robotics::Robots::Robot"]:
        assert f"'std::shared_ptr< {name} > *'" in opaque
    # A robot is a three-dimensional system: never a System proxy, although that class is bound.
    assert bound == "['TorqueMotorInput', 'Signals_RealInputSignal', 'Robots_Robot']"
