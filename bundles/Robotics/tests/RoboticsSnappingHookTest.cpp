// Which robots and joints hand themselves to mate snapping when they initialise. This test links
// its own snapMates in place of the bundle's, to see when and with what system it is called.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Physics3D/Snapping.h"
#include "Physics3D/System.h"
#include "kelvo.testing/RoboticsChecks.h"
#include "Robotics/Joints/FlexibleVelocityJoint.h"
#include "Robotics/Joints/HingeJoint.h"
#include "Robotics/Robots/SixAxisSerialManipulator.h"
#include "kelvo.testing/SixAxisManipulatorModel.h"
#include "kelvo.eval/Evaluator.h"

namespace {
std::vector<const Physics3D::System*> g_snapped;
}  // namespace

void Physics3D::snapMates(System& system) { g_snapped.push_back(&system); }

namespace {

using namespace Kelvo::Testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::shared_ptr<Robotics::Robots::SixAxisSerialManipulator> evaluateArm() {
    ModelBuilder builder{"arm.kv"};
    SixAxisManipulatorModel model{builder};
    Kelvo::Core::Evaluator evaluator(roboticsContext(), std::make_shared<Kelvo::ErrorReporter>());
    return std::dynamic_pointer_cast<Robotics::Robots::SixAxisSerialManipulator>(evaluator.evalModel(model.arm));
}

// The joints of an evaluated manipulator have it as their owner: only the manipulator snaps, once.
TEST(RoboticsSnappingHook, AnEvaluatedManipulatorSnapsAloneAndOnce) {
    g_snapped.clear();
    auto arm = evaluateArm();
    ASSERT_NE(arm, nullptr);
    arm->triggerOnInit();
    arm->triggerOnInit();
    EXPECT_THAT(g_snapped, ElementsAre(arm.get()));

    // A joint of another evaluated manipulator, initialised on its own, still has an owner.
    g_snapped.clear();
    auto other = evaluateArm();
    other->joint3()->triggerOnInit();
    EXPECT_THAT(g_snapped, IsEmpty());
}

// Made without the evaluator, a joint or a robot has no owner and is the top of its own tree.
TEST(RoboticsSnappingHook, JointsAndRobotsWithoutOwnerSnap) {
    g_snapped.clear();
    auto joint = std::make_shared<Robotics::Joints::FlexibleVelocityJoint>();
    auto arm = std::make_shared<Robotics::Robots::SixAxisSerialManipulator>();
    auto held = std::make_shared<Robotics::Joints::HingeJoint>();
    arm->setDynamic("joint1", Kelvo::Core::Any(held));
    joint->triggerOnInit();
    arm->triggerOnInit();
    EXPECT_THAT(g_snapped, ElementsAre(joint.get(), held.get(), arm.get()));
}

}  // namespace
