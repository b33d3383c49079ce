"""The core module _Lumeq: its classes, constants and flat functions, and the conventions every
module shares (hooks, documentation texts, the instance-method function, the registry capsule)."""

import ctypes
import re
import sys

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
import Haptor as H
import Lumeq as L
import Tarnel as T
from conftest import raises

MODULES = [_Lumeq, _Tarnel, _Tarnel_d, _Kestu_d, _Haptor, _Dimra, _Fenvo, _Fenvo_d]


DRIVE_TRAIN = ["Engine", "Gear", "HingeActuator", "PrismaticActuator", "RPMTorquePair", "Shaft", "TorqueMotor",
               "TorqueMotorInput"]
ROBOTICS = ["Joints_Joint", "Joints_HingeJoint", "Joints_FlexibleTorqueJoint", "Joints_JointData", "Joints_HingeJointData",
            "Joints_FlexibleTorqueJointData", "Joints_FlexibleVelocityJoint", "Joints_FlexibleVelocityJointData",
            "Joints_HingeJointPosition", "Joints_PositionHingeJoint", "Joints_VelocityHingeJoint", "Links_LinkData",
            "Links_RigidLink", "Links_RigidBoxLink", "Links_RigidObjLink", "Robots_Robot", "Robots_SerialManipulatorData",
            "Robots_SixAxisSerialManipulator", "Signals_RobotInput", "Signals_RobotInputSignal", "Signals_RobotOutput",
            "Signals_RobotOutputSignal"]


def classes_of(module):
    return sorted(name[:-len("_swigregister")] for name in dir(module) if name.endswith("_swigregister"))


@pytest.mark.parametrize("module,classes,sequences", [
    (_Lumeq, ["Any", "EvaluatorContext", "ModelDeclaration", "Node", "Object", "Token"],
     ["AnyVector", "ObjectVector", "StringVector", "TokenVector"]),
    (_Tarnel, ["Matrix3x3", "Matrix4x4", "Quat", "Utils", "Vec3"],
     ["Math_Matrix3x3_Vector", "Math_Matrix4x4_Vector", "Math_Quat_Vector", "Math_Utils_Vector", "Math_Vec3_Vector"]),
    (_Haptor, DRIVE_TRAIN, [f"DriveTrain_{name}_Vector" for name in DRIVE_TRAIN]),
    (_Dimra, ["CollisionGroup", "DisableCollisionPair"],
     ["Simulation_CollisionGroup_Vector", "Simulation_DisableCollisionPair_Vector"]),
    (_Fenvo, ROBOTICS, [f"Robotics_{name}_Vector" for name in ROBOTICS]),
    (_Fenvo_d, ROBOTICS, [f"Robotics_{name}_Vector" for name in ROBOTICS]),
], ids=["_Lumeq", "_Tarnel", "_Haptor", "_Dimra", "_Fenvo", "_Fenvo_d"])
def test_each_module_wraps_its_classes_their_sequences_and_one_iterator(module, classes, sequences):
    assert classes_of(module) == sorted(classes + sequences + ["SwigPyIterator"])


@pytest.mark.parametrize("module", [_Tarnel_d, _Kestu_d], ids=["_Tarnel_d", "_Kestu_d"])
def test_bundle_modules_have_one_sequence_type_per_class(module):
    wrapped = classes_of(module)
    models = [name for name in wrapped if not name.endswith("_Vector") and name != "SwigPyIterator"]
    bundle = {_Tarnel_d: "Math", _Kestu_d: "Physics"}[module]
    assert sorted(name for name in wrapped if name.endswith("_Vector")) == sorted(f"{bundle}_{m}_Vector" for m in models)
    assert len(models) == {_Tarnel_d: 5, _Kestu_d: 28}[module]


def test_members_of_bases_a_module_does_not_wrap_are_reached_by_name():
    actuator = H.HingeActuator()
    assert callable(actuator.connector_1d) and not hasattr(actuator, "initial_angle") and not hasattr(actuator, "damping")
    # "damping" is the hinge's mate damping object here and a real of the gear.
    assert actuator.getDynamic("damping").isUndefined() and actuator.getDynamic("initial_angle").isReal()
    assert H.Gear().damping() == 0.0 and H.Gear().getDynamic("damping").isReal()
    # A joint is a three-dimensional system, whose placement no module wraps.
    joint = F.Joints_HingeJoint()
    assert callable(joint.mate) and not hasattr(joint, "local_transform") and not hasattr(_Fenvo, "Joints_Joint_onInit")
    assert joint.getDynamic("local_transform").isUndefined()


def test_constants():
    for module in MODULES:
        assert module.SHARED_PTR_DISOWN == 0
    kinds = ["Document", "ModelDeclaration", "VarDeclaration", "VarAssignment", "BinaryOp", "ModelInitializer",
             "MethodDeclaration", "Parameter", "Array", "ArrayType", "Constant", "Call", "MemberAccess",
             "PrimitiveType", "Unary", "Indexing", "OperatorOverload", "Annotation"]
    expected = {f"NodeType_{kind}": value for value, kind in enumerate(kinds)}
    expected.update({f"AnyType_{kind}": value for value, kind in
                     enumerate(["Int", "Real", "Bool", "String", "Object", "Array", "Undefined"])})
    expected["SHARED_PTR_DISOWN"] = 0
    assert {k: v for k, v in vars(_Lumeq).items() if isinstance(v, int)} == expected
    for module in MODULES[1:]:
        assert {k for k, v in vars(module).items() if isinstance(v, int)} == {"SHARED_PTR_DISOWN"}


def test_hooks_instance_method_function_and_registry_capsule():
    for module in MODULES:
        assert callable(module.SWIG_PyInstanceMethod_New)
        assert callable(module.Vec3_swiginit if module in (_Tarnel, _Tarnel_d) else module.SwigPyIterator_swigregister)
    registry = sys.modules["swig_runtime_data4"]
    assert type(registry.type_pointer_capsule).__name__ == "PyCapsule"
    raises(TypeError, "swiginit expected 2 arguments, got 1", _Lumeq.Object_swiginit, None)
    with pytest.raises(TypeError):
        _Lumeq.Object_swiginit(L.Object(), 3.0)  # not a native wrapper


# Signatures and "Parameters" sections in binding names (wrapped classes by their Python names).
@pytest.mark.parametrize("function,text", [
    (_Lumeq.Object_getName, "Object_getName(Object self) -> std::string"),
    (_Lumeq.Any_asArray, "Any_asArray(Any self) -> AnyVector"),
    (_Lumeq.Any_asObject, "Any_asObject(Any self) -> Object"),
    (_Lumeq.ObjectVector_pop, "ObjectVector_pop(ObjectVector self) -> Object"),
    (_Lumeq.ModelDeclaration_setExtends, "ModelDeclaration_setExtends(ModelDeclaration self, ModelDeclaration extends)\n"
                                         "\nParameters\n----------\nextends: ModelDeclaration\n"),
    (_Lumeq.ModelDeclaration_isAssignableTo, "ModelDeclaration_isAssignableTo(ModelDeclaration self, "
                                             "ModelDeclaration other) -> bool\n"
                                             "\nParameters\n----------\nother: ModelDeclaration\n"),
    (_Tarnel.Vec3_cross, "Vec3_cross(Vec3 self, Vec3 rhs) -> Vec3\n"
                         "\nParameters\n----------\nrhs: Vec3\n"),
    (_Kestu_d.Interactions_Interaction_charges,
     "Interactions_Interaction_charges(Interactions_Interaction self) -> Physics_Charges_Charge_Vector"),
    (_Dimra.CollisionGroup_systems, "CollisionGroup_systems(CollisionGroup self) -> Physics_System_Vector"),
    (_Dimra.DisableCollisionPair_group1, "DisableCollisionPair_group1(DisableCollisionPair self) -> CollisionGroup"),
    (_Tarnel.Math_Vec3_Vector_pop, "Math_Vec3_Vector_pop(Math_Vec3_Vector self) -> Vec3"),
    (_Tarnel.Math_Vec3_Vector_append, "Math_Vec3_Vector_append(Math_Vec3_Vector self, Vec3 x)\n\nParameters\n"
                                      "----------\nx: Vec3\n"),
    (T.Vec3.cross, "cross(Vec3 self, Vec3 rhs) -> Vec3\n\nParameters\n----------\nrhs: Vec3\n"),
])
def test_documentation_texts(function, text):
    assert function.__doc__.strip() == text.strip()


def documentation_texts(module):
    """The documentation texts of a module's flat functions and, where this file imports its proxy
    module (importing one makes its classes those that objects come out as), of its proxies' methods."""
    members = [getattr(module, name) for name in dir(module)]
    proxies = sys.modules.get(module.__name__[1:])
    if proxies:
        members += [member for cls in vars(proxies).values()
                    if isinstance(cls, type) and cls.__module__ == proxies.__name__ for member in vars(cls).values()]
    return [member.__doc__ for member in members if callable(member) and member.__doc__]


@pytest.mark.parametrize("module", MODULES + [_KelvoSample], ids=lambda module: module.__name__)
def test_no_documentation_names_a_class_by_its_shared_reference(module):
    # A shared reference or a list entry as a whole argument, parameter or result type (not inside a
    # list type), or any reference to a shared pointer taken as an argument.
    native = re.compile(r"(std::shared_ptr< [\w:]+ >|std::shared_ptr< [\w:]+ > >::value_type|"
                        r"Kelvo::(Core::Object|Node|ModelDecl)Ptr)( const &)?( \w+(=\w+)?[,)]|$)|Ptr const &")
    lines = [line for doc in documentation_texts(module) for line in doc.splitlines() if native.search(line)]
    assert not lines, "\n".join(lines[:10])


def test_any_forms_and_accessors():
    assert (L.Any().getType(), L.Any(3).getType(), L.Any(3).asReal()) == (L.AnyType_Undefined, L.AnyType_Real, 3.0)
    assert (L.Any(True).getType(), L.Any(True).asBool(), L.Any(None).isUndefined()) == (L.AnyType_Bool, True, True)
    with pytest.raises(TypeError) as refused:
        L.Any("text")
    assert str(refused.value).startswith("Wrong number or type of arguments for overloaded function 'new_Any'.\n")
    array = L.Any(L.AnyVector([L.Any(1.0), L.Any.fromString("b")]))
    assert (array.isArray(), [a.typeAsString() for a in array.asArray()]) == (True, ["Real", "String"])
    assert L.Any.fromArray([L.Any(2.0)]).asArray()[0].asReal() == 2.0
    text = L.Any.fromString("päyload")
    moved = L.Any(text)
    assert (moved.asString(), text.getType(), text.asString()) == ("päyload", L.AnyType_String, "")
    assert L.Any.typeToString(L.AnyType_Object) == "Object"
    assert L.Any(1.0) == L.Any(1.0) and L.Any(1.0) != L.Any(2.0) and L.Any(1.0) != L.Any(True)
    raises(TypeError, "in method 'Any_fromString', argument 1 of type 'std::string'", L.Any.fromString, "\udcff")
    for accessor, kind in [("asReal", "a Real"), ("asBool", "a Bool"), ("asObject", "an Object"),
                           ("asArray", "an Array"), ("asInt", "an Int"), ("asString", "a String")]:
        raises(RuntimeError, f"Any does not represent {kind}", getattr(L.Any(), accessor))


def test_object_operations():
    holder, extra = L.Object("holder"), L.Object("extra")
    assert (L.Object().getName(), holder.getName(), holder.getOwner(), holder.getType()) == ("", "holder", None, None)
    names = holder.getTypeList()
    del holder
    assert list(names) == ["Kelvo::Core::Object"]  # a copy: it outlives its object
    holder = L.Object("holder")
    value = L.Any(extra)
    holder.setDynamic("extra", value)
    assert (value.getType(), value.isObject()) == (L.AnyType_Object, True)  # moved out: an empty reference
    raises(RuntimeError, "Any does not represent an Object", L.Any().asObject)
    assert holder.getDynamic("extra").asObject().getName() == "extra"
    fields = L.ObjectVector()
    holder.extractObjectFieldsTo(fields)
    assert [f.getName() for f in fields] == ["extra"]
    assert holder.callDynamic("missing", [L.Any(1.0)]).isUndefined()
    holder.triggerOnInit()
    holder.onInit()


def test_tokens():
    token = L.Token(14, "name", 3, 4)
    assert (token.type, token.lexeme, token.line, token.column) == (14, "name", 3, 4)
    token.line = 2**64 - 1
    assert token.line == 2**64 - 1
    with pytest.raises(OverflowError):
        token.line = -1
    assert token == L.Token(14, "name", 2**64 - 1, 4) and not token == L.Token()
    assert [L.Token._None().type, L.Token.Uninitialized().type, L.Token.Invalid().type] == [31, 30, 29]
    assert [L.Token.Real(0.5).lexeme, L.Token.Int(-3).lexeme, L.Token.Bool(True).lexeme] == ["0.500000", "-3", "true"]
    assert (L.Token.Keyword(19).lexeme, L.Token.String("s").lexeme, L.Token.Identifier("id").type) == ("is", "s", 14)
    tokens = L.TokenVector([L.Token.Identifier("Math"), L.Token.Identifier("Vec3")])
    assert L.Node.segmentsAsString(tokens) == "Math.Vec3" == L.Node.segmentsAsString(list(tokens))
    first = tokens[0]
    first.lexeme = "changed"
    assert tokens[0].lexeme == "Math"  # entries are handed out as copies


def test_model_declarations():
    assert not hasattr(_Lumeq, "new_Node") and not hasattr(_Lumeq, "new_ModelDeclaration")
    base = L.ModelDeclaration.create(L.Token(), L.Token.Identifier("Base"), L.Token(), [], [], [])
    model = L.ModelDeclaration.create(L.Token.Keyword(26), L.Token.Identifier("Model"), L.Token(),
                                      [L.Token.Identifier("Base")], [], [base, None])
    model.setExtends(base)
    assert (model.getName(), model.isConst(), model.extendsSegmentsAsString(), model.getExtends().getName()) == \
           ("Model", True, "Base", "Base")
    assert (model.getNodeType(), model.isModelDeclaration(), model.isType(), _Lumeq.Node_isValid(model)) == \
           (L.NodeType_ModelDeclaration, True, True, True)
    assert (model.toString(), model.toKey(), model.countMembers(), model.getOwningDocument()) == ("Model", "Model", 2, None)
    assert model.asModelDeclaration().getName() == "Model" and model.asDocument() is None
    assert model.isAssignableTo(base.asType()) and not base.isAssignableTo(model.asType())
    # A declaration is its own type, by the registered casts to its base Type (and Type's to Node).
    assert _Lumeq.ModelDeclaration_isAssignableTo(model, base) and not base.isAssignableTo(model)
    assert _Lumeq.Node_isType(model.asType()) and _Lumeq.Node_getNodeType(base.asType()) == L.NodeType_ModelDeclaration
    members = model.getMembers()
    assert type(members).__name__ == "SwigPyObject"  # lists of nodes are opaque, and copies
    other = L.ModelDeclaration.create(L.Token(), L.Token.Identifier("Other"), L.Token(), [], [], members)
    del model, members
    assert other.countMembers() == 2 and other.findFirstMember("Base") is None
    assert list(other.getExtendsSegments()) == []


def test_evaluator_context_is_filled_by_a_bundle_entry_point():
    context = L.EvaluatorContext()
    assert context.lookup("Math::Vec3") is None
    assert context.callStaticMethod("Math::Vec3::fromXYZ", []).isUndefined()
    ctypes.CDLL(_Tarnel.__file__).Math_register_factories(ctypes.c_void_p(int(context.this)))
    factory = context.lookup("Math::Vec3")
    assert factory is not None
    context.registerFactory("Copy::Vec3", factory)  # an opaque factory goes back in
    assert context.lookup("Copy::Vec3") is not None
    vector = context.callStaticMethod("Math::Vec3::fromXYZ", [L.Any(1.0), L.Any(2.0), L.Any(2.0)]).asObject()
    # Of the Math build whose companion module was imported last (other test files import both).
    assert type(vector) in (T.Vec3, sys.modules.get("Tarnel_d", T).Vec3) and vector.length() == 3.0
    difference = context.callBinaryOperator("Math::operator_-::Math.Vec3::Math.Vec3", L.Any(vector), L.Any(vector))
    assert difference.asObject().length() == 0.0
    assert context.callUnaryOperator("Math::operator_-::Math.Vec3", L.Any(vector)).asObject().x() == -1.0
    raises(RuntimeError, "Math::Vec3::fromXYZ expects 3 arguments, got 1",
           context.callStaticMethod, "Math::Vec3::fromXYZ", [L.Any(1.0)])
    assert _KelvoSample is not None
