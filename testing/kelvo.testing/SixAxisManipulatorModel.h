#pragma once
// A canned robot model: Demo::Arm, the example host program's six-axis serial manipulator, declared
// from its one source (examples/SixAxisArm.h) into the builder's documents, with what the tests add:
// a command the arm's robot input routes as the arm is evaluated.
//
//   base.position = (0, 0, 0); base.main_axis = z; base.normal = x        (a connector of the arm)
//   linkI.start: at (0, 0, 0), main axis kJointAxes[I-1], normal x        (I = 1..6)
//   linkI.end:   at (0, 0, kLinkLength), main axis kJointAxes[I], normal x
//   linkI.kinematics.local_transform.position = (0, 0, 0)   (at the identity: free for snapping)
//   jointI.local_transform.position = (0, 0, 0)
//   jointI.mate.charges = [link(I-1).end or base, linkI.start]
//   jointI.mate.initial_angle = kInitialAngles[I-1]
//   data.hinge_data = [stiff, flexible]; stiff.stiffness_around_normal = 1000
//   input.angle_targets = [shoulder_spring, elbow_spring]
//   command = Robotics::Signals::RobotInputSignal::create([0.25, -0.5], [], [], input)   (added)
//   routed = input.process(command)                                                      (added)
//
// The constants are what SixAxisArm.h declares, as the tests expect to find them in the evaluated
// arm. Evaluating it needs Math (for Vec3::fromXYZ), Physics, Physics1D, Physics3D, DriveTrain and
// Robotics registered.

#include <array>

#include "kelvo.testing/ModelBuilder.h"

namespace Kelvo::Testing {

struct SixAxisManipulatorModel {
    static constexpr double kLinkLength = 0.5;
    // Unit axes of the six hinges and of the last link's free end: z, y, y, z, y, z, z.
    static constexpr std::array<std::array<double, 3>, 7> kJointAxes = {
        {{0, 0, 1}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}}};
    static constexpr std::array<double, 6> kInitialAngles = {0.1, -0.2, 0.3, 0.4, -0.5, 0.6};
    static constexpr std::array<double, 2> kCommandedAngles = {0.25, -0.5};

    // Declares the arm and the bundle models it uses with the builder's tree operations.
    explicit SixAxisManipulatorModel(ModelBuilder& builder);

    ModelDeclPtr arm;  // Demo::Arm, extends Robotics::Robots::SixAxisSerialManipulator
};

}  // namespace Kelvo::Testing
