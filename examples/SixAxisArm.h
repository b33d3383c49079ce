#pragma once
// Demo::Arm, the robot model of the example host program (main.cpp): a six-axis serial manipulator
// whose six links hang on six hinge joints, each turned to its initial angle, with a record of joint
// data and a robot input that feeds two springs. declareArm declares it as a front end would,
// through the tree operations of the front end it is given: main.cpp's FrontEnd. Kelvo's tests and
// benchmarks declare the same arm from this file through their model builder, so that what they
// check and measure is the example's arm.
//
// A front end offers: TypePtr members real and integer; model(namespace segments, name, extends),
// variable(owner, name, type), staticMethod(owner, name, return type), number(lexeme, type),
// ref(variable), member(receiver, variable), call(static method, arguments), array(elements) and
// assign(model, member path, value or nullptr for a new instance).

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "kelvo.nodes/NodesForward.h"

namespace Demo {

template <typename FrontEnd>
Kelvo::ModelDeclPtr declareArm(FrontEnd& f) {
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
    std::vector<Kelvo::VarDeclPtr> links, joints;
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
        Kelvo::ExprPtr previous = i == 0 ? f.ref(base) : f.member(f.ref(links[i - 1]), end);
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

}  // namespace Demo
