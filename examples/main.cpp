// The host program, along the road of a robot model: the front end declares a six-axis
// manipulator; the host creates the evaluator context, registers the bundles, evaluates the
// model and initialises it (the manipulator, a top-level system, snaps its links so that the two
// connectors of every hinge meet); then it reads where the links are and routes commanded joint
// angles to the joints' inputs. It uses Kelvo's installed headers only.

#include <array>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "DriveTrain/DriveTrainRegistration.h"
#include "Math/MathRegistration.h"
#include "Physics/PhysicsRegistration.h"
#include "Physics1D/Physics1DRegistration.h"
#include "Physics3D/Physics3DRegistration.h"
#include "Robotics/RoboticsRegistration.h"
#include "kelvo.error/ErrorReporter.h"
#include "kelvo.eval/Evaluator.h"
#include "kelvo.nodes/Array.h"
#include "kelvo.nodes/Call.h"
#include "kelvo.nodes/Constant.h"
#include "kelvo.nodes/Document.h"
#include "kelvo.nodes/MemberAccess.h"
#include "kelvo.nodes/MethodDeclaration.h"
#include "kelvo.nodes/ModelDeclaration.h"
#include "kelvo.nodes/PrimitiveType.h"
#include "kelvo.nodes/SortedAssignment.h"
#include "kelvo.nodes/VarDeclaration.h"
#include "kelvo.runtime/Object.h"

namespace {

using namespace Kelvo;
using Kelvo::Core::Any;
using Kelvo::Core::ObjectPtr;

// What a front end hands the evaluator, made with the declaration tree's create(...) operations
// and setters: one document per namespace, models with their members, typed expressions and each
// model's sorted assignments. Every token sits on a line of its own, so an error record's line
// names it.
class FrontEnd {
public:
    TypePtr real = PrimitiveType::create(PrimitiveTypeType::Real);
    TypePtr integer = PrimitiveType::create(PrimitiveTypeType::Int);

    // A model in the document of its namespace, given as its segments ({"Physics3D", "Bodies"}).
    ModelDeclPtr model(const std::vector<std::string>& ns, const std::string& name,
                       const ModelDeclPtr& extends = nullptr) {
        ModelDeclPtr model = ModelDeclaration::create(Token(), token(TokenType::Identifier, name), Token(), {}, {}, {});
        model->setExtends(extends);
        DocPtr& document = m_documents[ns];
        if (!document) {
            document = Document::create("arm.kv", {});
            for (const std::string& segment : ns) document->appendToNamespace(segment);
        }
        model->setOwningDocument(document);
        document->appendToMembers(model);
        return model;
    }

    VarDeclPtr variable(const ModelDeclPtr& owner, const std::string& name, const TypePtr& type) {
        VarDeclPtr variable = VarDeclaration::create(token(TokenType::Identifier, name), Token(), Token(), {}, nullptr);
        variable->setType(type);
        variable->setOwningModel(owner);
        variable->setOwningDocument(owner->getOwningDocument());
        owner->appendToMembers(variable);
        return variable;
    }

    MethodDeclPtr staticMethod(const ModelDeclPtr& owner, const std::string& name, const TypePtr& returns) {
        MethodDeclPtr method =
            MethodDeclaration::create(token(TokenType::Static, "static"), token(TokenType::Identifier, name), {}, {});
        method->setReturnType(returns);
        method->setOwningModel(owner);
        owner->appendToMembers(method);
        return method;
    }

    ExprPtr number(const std::string& lexeme, const TypePtr& type) {
        const Token literal = token(TokenType::Number, lexeme);
        return typed(Constant::create(literal), literal, literal, type);
    }

    // A bare name that the semantic pass bound to a member of the model.
    ExprPtr ref(const VarDeclPtr& variable) {
        const Token name = token(TokenType::Identifier, variable->getName());
        ConstantPtr constant = typed(Constant::create(name), name, name, variable->getType());
        constant->setBoundNode(variable);
        return constant;
    }

    ExprPtr member(const ExprPtr& receiver, const VarDeclPtr& variable) {
        const Token name = token(TokenType::Identifier, variable->getName());
        MemberAccessPtr access =
            typed(MemberAccess::create(receiver, name), receiver->getFirstToken(), name, variable->getType());
        access->setMember(variable);
        return access;
    }

    // A static call by the method's bare name, as written inside its model.
    ExprPtr call(const MethodDeclPtr& method, const std::vector<ExprPtr>& arguments) {
        const Token name = token(TokenType::Identifier, method->getName());
        ExprPtr callee = typed(Constant::create(name), name, name, method);
        CallPtr call =
            typed(Call::create(callee, arguments), name, token(TokenType::RightParen, ")"), method->getReturnType());
        call->setMethod(method);
        return call;
    }

    ExprPtr array(const std::vector<ExprPtr>& elements) {
        const Token open = token(TokenType::LeftBracket, "[");
        const Token close = token(TokenType::RightBracket, "]");
        return typed(Array::create(elements, open, close), open, close, nullptr);
    }

    // model.path[0].path[1]... = value; without a value, a new instance of the member's model.
    void assign(const ModelDeclPtr& model, const std::vector<VarDeclPtr>& path, const ExprPtr& value) {
        std::vector<NodePtr> target{model};
        target.insert(target.end(), path.begin(), path.end());
        std::vector<SortedAssignmentPtr> sorted = model->getTopologicalSort();
        sorted.push_back(SortedAssignment::create({}, target, 0, 0, 0, true, value, path.back()));
        model->setTopologicalSort(sorted);
    }

private:
    Token token(TokenType type, const std::string& lexeme) { return Token(type, std::string(lexeme), ++m_line, 1); }

    template <typename Expr>
    static std::shared_ptr<Expr> typed(std::shared_ptr<Expr> expression, const Token& first, const Token& last,
                                       const TypePtr& type) {
        expression->setFirstToken(first);
        expression->setLastToken(last);
        expression->setType(type);
        return expression;
    }

    Kelvo::line_t m_line = 0;
    std::map<std::vector<std::string>, DocPtr> m_documents;
};

// Demo::Arm: a six-axis serial manipulator whose six links hang on six hinge joints, each turned
// to its initial angle, with a record of joint data and a robot input that feeds two springs.
ModelDeclPtr declareArm(FrontEnd& f) {
    // The bundle models, with the members the arm's assignments reach, as the bundles declare them.
    auto vec3 = f.model({"Math"}, "Vec3");
    auto fromXYZ = f.staticMethod(vec3, "fromXYZ", vec3);
    auto transform = f.model({"Physics3D"}, "Transform");
    auto position = f.variable(transform, "position", vec3);
    auto kinematics = f.model({"Physics3D", "Bodies"}, "Kinematics");
    auto localTransform = f.variable(kinematics, "local_transform", transform);
    auto rigidKinematics = f.model({"Physics3D", "Bodies"}, "RigidBodyKinematics", kinematics);
    auto rigidBody = f.model({"Physics3D", "Bodies"}, "RigidBody");
    auto bodyKinematics = f.variable(rigidBody, "kinematics", rigidKinematics);
    auto connector = f.model({"Physics3D", "Charges"}, "MateConnector");
    auto connectorPosition = f.variable(connector, "position", vec3);
    auto mainAxis = f.variable(connector, "main_axis", vec3);
    auto normal = f.variable(connector, "normal", vec3);
    auto link = f.model({"Robotics", "Links"}, "RigidLink", rigidBody);
    auto start = f.variable(link, "start", connector);
    auto end = f.variable(link, "end", connector);
    auto hinge = f.model({"Physics3D", "Interactions"}, "Hinge");
    auto initialAngle = f.variable(hinge, "initial_angle", f.real);
    auto charges = f.variable(hinge, "charges", connector);
    auto system = f.model({"Physics3D"}, "System");
    auto systemTransform = f.variable(system, "local_transform", transform);
    auto joint = f.model({"Robotics", "Joints"}, "Joint", system);
    auto hingeJoint = f.model({"Robotics", "Joints"}, "HingeJoint", joint);
    auto mate = f.variable(hingeJoint, "mate", hinge);
    auto hingeData = f.model({"Robotics", "Joints"}, "HingeJointData");
    auto stiffness = f.variable(hingeData, "stiffness_around_normal", f.real);
    auto flexibleData = f.model({"Robotics", "Joints"}, "FlexibleTorqueJointData", hingeData);
    auto manipulatorData = f.model({"Robotics", "Robots"}, "SerialManipulatorData");
    auto hingeDataList = f.variable(manipulatorData, "hinge_data", hingeData);
    auto robot = f.model({"Robotics", "Robots"}, "Robot", system);
    auto manipulator = f.model({"Robotics", "Robots"}, "SixAxisSerialManipulator", robot);
    auto data = f.variable(manipulator, "data", manipulatorData);
    std::vector<VarDeclPtr> links, joints;
    for (int i = 1; i <= 6; ++i) links.push_back(f.variable(manipulator, "link" + std::to_string(i), link));
    for (int i = 1; i <= 6; ++i) joints.push_back(f.variable(manipulator, "joint" + std::to_string(i), hingeJoint));
    auto springInput = f.model({"Physics3D", "Signals"}, "TorsionSpringAngleInput");
    auto robotInput = f.model({"Robotics", "Signals"}, "RobotInput");
    auto angleTargets = f.variable(robotInput, "angle_targets", springInput);

    // The arm's own members.
    auto arm = f.model({"Demo"}, "Arm", manipulator);
    auto base = f.variable(arm, "base", connector);
    auto stiff = f.variable(arm, "stiff", hingeData);
    auto flexible = f.variable(arm, "flexible", flexibleData);
    auto shoulderSpring = f.variable(arm, "shoulder_spring", springInput);
    auto elbowSpring = f.variable(arm, "elbow_spring", springInput);
    auto input = f.variable(arm, "input", robotInput);

    using Xyz = std::array<const char*, 3>;
    auto vector = [&](const Xyz& xyz) {
        return f.call(fromXYZ, {f.number(xyz[0], f.real), f.number(xyz[1], f.real), f.number(xyz[2], f.real)});
    };
    const Xyz origin{"0", "0", "0"}, xAxis{"1", "0", "0"}, yAxis{"0", "1", "0"}, zAxis{"0", "0", "1"};
    const Xyz linkEnd{"0", "0", "0.5"};
    // The axis of each hinge, and the axis at the last link's free end.
    const std::array<Xyz, 7> axes{zAxis, yAxis, yAxis, zAxis, yAxis, zAxis, zAxis};
    const std::array<const char*, 6> initialAngles{"0.1", "-0.2", "0.3", "0.4", "-0.5", "0.6"};

    // The arm at the origin, its base connector pointing up.
    f.assign(arm, {systemTransform, position}, vector(origin));
    f.assign(arm, {base, connectorPosition}, vector(origin));
    f.assign(arm, {base, mainAxis}, vector(zAxis));
    f.assign(arm, {base, normal}, vector(xAxis));
    // Each link 0.5 long, its start on the axis of its own hinge and its end on the next one's;
    // left at the identity, so that snapping places it.
    for (std::size_t i = 0; i < 6; ++i) {
        f.assign(arm, {links[i], start, connectorPosition}, vector(origin));
        f.assign(arm, {links[i], start, mainAxis}, vector(axes[i]));
        f.assign(arm, {links[i], start, normal}, vector(xAxis));
        f.assign(arm, {links[i], end, connectorPosition}, vector(linkEnd));
        f.assign(arm, {links[i], end, mainAxis}, vector(axes[i + 1]));
        f.assign(arm, {links[i], end, normal}, vector(xAxis));
        f.assign(arm, {links[i], bodyKinematics, localTransform, position}, vector(origin));
    }
    // Each hinge joins the previous link's end (the base for the first) to its link's start.
    for (std::size_t i = 0; i < 6; ++i) {
        f.assign(arm, {joints[i], systemTransform, position}, vector(origin));
        ExprPtr previous = i == 0 ? f.ref(base) : f.member(f.ref(links[i - 1]), end);
        f.assign(arm, {joints[i], mate, charges}, f.array({previous, f.member(f.ref(links[i]), start)}));
        f.assign(arm, {joints[i], mate, initialAngle}, f.number(initialAngles[i], f.real));
    }
    // The joint data record: a stiff hinge and a flexible one.
    f.assign(arm, {stiff, stiffness}, f.number("1000", f.integer));
    f.assign(arm, {flexible}, nullptr);
    f.assign(arm, {data, hingeDataList}, f.array({f.ref(stiff), f.ref(flexible)}));
    // The robot input feeds the shoulder and elbow springs.
    f.assign(arm, {shoulderSpring}, nullptr);
    f.assign(arm, {elbowSpring}, nullptr);
    f.assign(arm, {input, angleTargets}, f.array({f.ref(shoulderSpring), f.ref(elbowSpring)}));
    return arm;
}

ObjectPtr field(const ObjectPtr& object, const char* key) {
    Any value = object ? object->getDynamic(key) : Any();
    return value.isObject() ? value.asObject() : nullptr;
}

double component(const ObjectPtr& object, const char* key) {
    Any value = object ? object->getDynamic(key) : Any();
    return value.isUndefined() ? 0.0 : value.asReal();
}

// A link's placement in the manipulator: its kinematics' local transform, read by name.
void printLink(const ObjectPtr& link) {
    ObjectPtr transform = field(field(link, "kinematics"), "local_transform");
    ObjectPtr p = field(transform, "position");
    ObjectPtr q = field(transform, "rotation");
    std::printf("  %-11s position (%8.4f %8.4f %8.4f)  rotation (%7.4f %7.4f %7.4f %7.4f)\n", link->getName().c_str(),
                component(p, "x"), component(p, "y"), component(p, "z"), component(q, "x"), component(q, "y"),
                component(q, "z"), q ? component(q, "w") : 1.0);
}

}  // namespace

int main() {
    // The front end declares the manipulator and computes its sorted assignments.
    FrontEnd frontEnd;
    ModelDeclPtr armModel = declareArm(frontEnd);

    // The host creates the evaluator context and registers every bundle the model uses.
    auto context = std::make_shared<Kelvo::Core::EvaluatorContext>();
    auto errors = std::make_shared<Kelvo::ErrorReporter>();
    for (auto registerBundle :
         {Math_register_factories, Physics_register_factories, Physics1D_register_factories,
          Physics3D_register_factories, DriveTrain_register_factories, Robotics_register_factories})
        registerBundle(context.get());

    // Evaluation builds the object graph: each object named after its path and owned by its parent.
    Kelvo::Core::Evaluator evaluator(context, errors);
    ObjectPtr arm = evaluator.evalModel(armModel);
    if (!arm) {
        std::cerr << "the model could not be evaluated\n";
        return 1;
    }

    // Initialisation runs children first: links, connectors and joints, then the manipulator, a
    // system without owner, which snaps its links so that the connectors of every hinge meet.
    arm->triggerOnInit();

    // Where the links are now, read through the dynamic getter.
    std::cout << arm->getName() << " (" << arm->getTypeList().back() << "), links after snapping:\n";
    for (const char* key : {"link1", "link2", "link3", "link4", "link5", "link6"}) printLink(field(arm, key));

    // Commanded joint angles, as a robot input signal, become one real input signal per target.
    ObjectPtr input = field(arm, "input");
    Any command = context->callStaticMethod(
        "Robotics::Signals::RobotInputSignal::create",
        {Any(std::vector<Any>{0.3, -0.7}), Any(std::vector<Any>{}), Any(std::vector<Any>{}), Any(input)});
    Any routed = input->callDynamic("process", {command});
    std::cout << "commanded angles routed to " << routed.asArray().size() << " joint inputs:\n";
    for (const Any& signal : routed.asArray()) {
        ObjectPtr target = field(signal.asObject(), "target");
        std::cout << "  " << (target ? target->getName() : "<none>") << " <- " << signal.asObject()->getDynamic("value")
                  << '\n';
    }

    std::cout << "error records: " << errors->getErrorCount() << '\n';
    return errors->getErrorCount() == 0 ? 0 : 1;
}
