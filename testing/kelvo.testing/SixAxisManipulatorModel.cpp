#include "kelvo.testing/SixAxisManipulatorModel.h"

#include <string>
#include <vector>

namespace Kelvo::Testing {

SixAxisManipulatorModel::SixAxisManipulatorModel(ModelBuilder& b) {
    // ---- The bundle models, with the members the arm's assignments reach ----
    auto vec3 = b.model("Math::Vec3");
    auto fromXYZ = b.staticMethod(vec3, "fromXYZ", vec3);
    auto transform = b.model("Physics3D::Transform");
    auto position = b.variable(transform, "position", vec3);
    auto kinematics = b.model("Physics3D::Bodies::Kinematics");
    auto localTransform = b.variable(kinematics, "local_transform", transform);
    auto rigidKinematics = b.model("Physics3D::Bodies::RigidBodyKinematics", kinematics);
    auto rigidBody = b.model("Physics3D::Bodies::RigidBody");
    auto bodyKinematics = b.variable(rigidBody, "kinematics", rigidKinematics);
    auto connector = b.model("Physics3D::Charges::MateConnector");
    auto connectorPosition = b.variable(connector, "position", vec3);
    auto mainAxis = b.variable(connector, "main_axis", vec3);
    auto normal = b.variable(connector, "normal", vec3);
    auto link = b.model("Robotics::Links::RigidLink", rigidBody);
    auto start = b.variable(link, "start", connector);
    auto end = b.variable(link, "end", connector);
    auto hinge = b.model("Physics3D::Interactions::Hinge");
    auto initialAngle = b.variable(hinge, "initial_angle", b.realType());
    auto charges = b.variable(hinge, "charges", connector);  // its entries' model
    auto system = b.model("Physics3D::System");
    auto systemTransform = b.variable(system, "local_transform", transform);
    auto joint = b.model("Robotics::Joints::Joint", system);
    auto hingeJoint = b.model("Robotics::Joints::HingeJoint", joint);
    auto mate = b.variable(hingeJoint, "mate", hinge);
    auto hingeData = b.model("Robotics::Joints::HingeJointData");
    auto stiffness = b.variable(hingeData, "stiffness_around_normal", b.realType());
    auto flexibleData = b.model("Robotics::Joints::FlexibleTorqueJointData", hingeData);
    auto manipulatorData = b.model("Robotics::Robots::SerialManipulatorData");
    auto hingeDataList = b.variable(manipulatorData, "hinge_data", hingeData);
    auto robot = b.model("Robotics::Robots::Robot", system);
    auto manipulator = b.model("Robotics::Robots::SixAxisSerialManipulator", robot);
    auto data = b.variable(manipulator, "data", manipulatorData);
    std::vector<VarDeclPtr> links, joints;
    for (int i = 1; i <= 6; ++i) links.push_back(b.variable(manipulator, "link" + std::to_string(i), link));
    for (int i = 1; i <= 6; ++i) joints.push_back(b.variable(manipulator, "joint" + std::to_string(i), hingeJoint));
    auto springInput = b.model("Physics3D::Signals::TorsionSpringAngleInput");
    auto inputSignal = b.model("Physics::Signals::InputSignal");
    auto robotInput = b.model("Robotics::Signals::RobotInput");
    auto angleTargets = b.variable(robotInput, "angle_targets", springInput);
    auto process = b.method(robotInput, "process", inputSignal);
    auto robotInputSignal = b.model("Robotics::Signals::RobotInputSignal", inputSignal);
    auto create = b.staticMethod(robotInputSignal, "create", robotInputSignal);

    // ---- The arm ----
    arm = b.model("Demo::Arm", manipulator);
    auto base = b.variable(arm, "base", connector);
    auto stiff = b.variable(arm, "stiff", hingeData);
    auto flexible = b.variable(arm, "flexible", flexibleData);
    auto shoulderSpring = b.variable(arm, "shoulder_spring", springInput);
    auto elbowSpring = b.variable(arm, "elbow_spring", springInput);
    auto input = b.variable(arm, "input", robotInput);
    auto command = b.variable(arm, "command", robotInputSignal);
    auto routed = b.variable(arm, "routed", inputSignal);

    auto vector = [&](const std::array<double, 3>& xyz) {
        return b.call(fromXYZ, {b.real(xyz[0]), b.real(xyz[1]), b.real(xyz[2])});
    };
    const std::array<double, 3> origin{0, 0, 0}, xAxis{1, 0, 0}, zAxis{0, 0, 1};

    b.assign(arm, {systemTransform, position}, vector(origin));
    b.assign(arm, {base, connectorPosition}, vector(origin));
    b.assign(arm, {base, mainAxis}, vector(zAxis));
    b.assign(arm, {base, normal}, vector(xAxis));
    for (std::size_t i = 0; i < 6; ++i) {
        b.assign(arm, {links[i], start, connectorPosition}, vector(origin));
        b.assign(arm, {links[i], start, mainAxis}, vector(kJointAxes[i]));
        b.assign(arm, {links[i], start, normal}, vector(xAxis));
        b.assign(arm, {links[i], end, connectorPosition}, vector({0, 0, kLinkLength}));
        b.assign(arm, {links[i], end, mainAxis}, vector(kJointAxes[i + 1]));
        b.assign(arm, {links[i], end, normal}, vector(xAxis));
        b.assign(arm, {links[i], bodyKinematics, localTransform, position}, vector(origin));
    }
    for (std::size_t i = 0; i < 6; ++i) {
        b.assign(arm, {joints[i], systemTransform, position}, vector(origin));
        ExprPtr previous = i == 0 ? b.ref(base) : b.member(b.ref(links[i - 1]), end);
        b.assign(arm, {joints[i], mate, charges}, b.array({previous, b.member(b.ref(links[i]), start)}));
        b.assign(arm, {joints[i], mate, initialAngle}, b.real(kInitialAngles[i]));
    }
    b.assign(arm, {stiff, stiffness}, b.integer(1000));
    b.assign(arm, {flexible}, nullptr);
    b.assign(arm, {data, hingeDataList}, b.array({b.ref(stiff), b.ref(flexible)}));

    b.assign(arm, {shoulderSpring}, nullptr);
    b.assign(arm, {elbowSpring}, nullptr);
    b.assign(arm, {input, angleTargets}, b.array({b.ref(shoulderSpring), b.ref(elbowSpring)}));
    b.assign(arm, {command},
             b.call(create, {b.array({b.real(kCommandedAngles[0]), b.real(kCommandedAngles[1])}), b.array({}),
                             b.array({}), b.ref(input)}));
    b.assign(arm, {routed}, b.call(process, {b.ref(command)}, b.ref(input)));
}

}  // namespace Kelvo::Testing
