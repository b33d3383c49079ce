// A six-axis manipulator evaluated through the registered factories, static methods and the
// robot input's "process", then initialised: what the evaluator builds, names and shares, and
// what snapping will find in it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "Math/Operators.h"
#include "Math/Quat.h"
#include "Math/Vec3.h"
#include "Physics/Signals/Input.h"
#include "Physics/Signals/RealInputSignal.h"
#include "Physics3D/Bodies/Body.h"
#include "Physics3D/Bodies/RigidBodyKinematics.h"
#include "Physics3D/Charges/MateConnector.h"
#include "Physics3D/Interactions/Hinge.h"
#include "Physics3D/System.h"
#include "Physics3D/Transform.h"
#include "kelvo.testing/RoboticsChecks.h"
#include "Robotics/Joints/FlexibleTorqueJointData.h"
#include "Robotics/Joints/HingeJoint.h"
#include "Robotics/Links/RigidLink.h"
#include "Robotics/Robots/SerialManipulatorData.h"
#include "Robotics/Robots/SixAxisSerialManipulator.h"
#include "Robotics/Signals/RobotInputSignal.h"
#include "kelvo.testing/SixAxisManipulatorModel.h"
#include "kelvo.eval/Evaluator.h"

namespace {

using namespace Kelvo::Testing;
using Robotics::Joints::HingeJoint;
using Robotics::Links::RigidLink;
using Robotics::Robots::SixAxisSerialManipulator;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Pair;

using Model = SixAxisManipulatorModel;

class ManipulatorModel : public ::testing::Test {
protected:
    std::shared_ptr<SixAxisSerialManipulator> evaluate() {
        Kelvo::Core::Evaluator evaluator(roboticsContext(), errors);
        return std::dynamic_pointer_cast<SixAxisSerialManipulator>(evaluator.evalModel(model.arm));
    }

    static std::vector<std::shared_ptr<RigidLink>> links(const SixAxisSerialManipulator& arm) {
        return {arm.link1(), arm.link2(), arm.link3(), arm.link4(), arm.link5(), arm.link6()};
    }
    static std::vector<std::shared_ptr<HingeJoint>> joints(const SixAxisSerialManipulator& arm) {
        return {arm.joint1(), arm.joint2(), arm.joint3(), arm.joint4(), arm.joint5(), arm.joint6()};
    }

    ModelBuilder b{"arm.kv"};
    Model model{b};
    std::shared_ptr<Kelvo::ErrorReporter> errors = std::make_shared<Kelvo::ErrorReporter>();
};

// A connector's point, unit main axis and unit normal (made perpendicular to the axis) in the
// arm's frame: through the placement of the link that owns it, or as given on the arm itself.
struct ConnectorInArm {
    std::shared_ptr<Math::Vec3> point, axis, normal;
};

ConnectorInArm inArmFrame(const Physics3D::Charges::MateConnector& connector) {
    auto position = Math::Vec3::fromXYZ(0, 0, 0);
    auto rotation = Math::Quat::fromXYZW(0, 0, 0, 1);
    if (auto link = std::dynamic_pointer_cast<RigidLink>(connector.getOwner())) {
        auto placement = link->kinematics()->local_transform();
        if (placement->position()) position = placement->position();
        if (placement->rotation()) rotation = Math::Quat::normal(placement->rotation());
    }
    auto axis = rotation->rotate(connector.main_axis())->normal();
    auto normal = rotation->rotate(connector.normal());
    normal = (normal - axis * (normal * axis))->normal();
    return {rotation->rotate(connector.position()) + position, axis, normal};
}

void expectNear(const Math::Vec3& actual, const Math::Vec3& expected, double tolerance) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.z(), expected.z(), tolerance);
}

// The angle that turns `from` onto `to` about the unit axis, right-hand rule, in (-pi, pi].
double signedAngle(const std::shared_ptr<Math::Vec3>& from, const std::shared_ptr<Math::Vec3>& to,
                   const std::shared_ptr<Math::Vec3>& axis) {
    return std::atan2(from->cross(to) * axis, from * to);
}

// A model that extends the manipulator is built by the manipulator's factory.
TEST_F(ManipulatorModel, EvaluatesIntoANamedManipulatorWithoutErrors) {
    auto arm = evaluate();
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(errors->getErrorCount(), 0u);
    EXPECT_EQ(arm->getTypeList().back(), "Robotics::Robots::SixAxisSerialManipulator");
    EXPECT_EQ(arm->getName(), "Arm");
    EXPECT_EQ(arm->getOwner(), nullptr);

    for (std::size_t i = 0; i < 6; ++i) {
        const std::string number = std::to_string(i + 1);
        SCOPED_TRACE("link and joint " + number);
        auto link = links(*arm)[i];
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->getName(), "Arm.link" + number);
        EXPECT_EQ(link->getOwner(), arm);
        ASSERT_NE(link->start(), nullptr);
        ASSERT_NE(link->end(), nullptr);
        EXPECT_EQ(link->start()->getOwner(), link);
        EXPECT_EQ(link->end()->getName(), "Arm.link" + number + ".end");
        EXPECT_EQ(link->end()->position()->z(), Model::kLinkLength);
        ASSERT_NE(link->kinematics(), nullptr);
        ASSERT_NE(link->kinematics()->local_transform(), nullptr);
        EXPECT_EQ(link->kinematics()->local_transform()->position()->x(), 0.0);
        EXPECT_EQ(link->kinematics()->local_transform()->rotation(), nullptr);

        auto joint = joints(*arm)[i];
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(joint->getOwner(), arm);
        ASSERT_NE(joint->mate(), nullptr);
        EXPECT_EQ(joint->mate()->getName(), "Arm.joint" + number + ".mate");
        EXPECT_EQ(joint->mate()->getOwner(), joint);
        EXPECT_EQ(joint->mate()->initial_angle(), Model::kInitialAngles[i]);
    }
}

// A joint's mate holds the very connectors of the links it joins (and of the arm, for the first),
// each owned by the object whose field first received it: that is how snapping finds its frame.
TEST_F(ManipulatorModel, EachHingeJoinsTheConnectorsOfTheLinksBesideIt) {
    auto arm = evaluate();
    ASSERT_NE(arm, nullptr);
    auto base = std::dynamic_pointer_cast<Physics3D::Charges::MateConnector>(arm->getDynamic("base").asObject());
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->getOwner(), arm);
    EXPECT_THAT(arm->joint1()->mate()->charges(), ElementsAre(base, arm->link1()->start()));
    for (std::size_t i = 1; i < 6; ++i) {
        SCOPED_TRACE("joint " + std::to_string(i + 1));
        EXPECT_THAT(joints(*arm)[i]->mate()->charges(),
                    ElementsAre(links(*arm)[i - 1]->end(), links(*arm)[i]->start()));
        const auto& axis = Model::kJointAxes[i];
        EXPECT_EQ(links(*arm)[i]->start()->main_axis()->y(), axis[1]);
        EXPECT_EQ(links(*arm)[i - 1]->end()->main_axis()->y(), axis[1]);
    }
}

// What snapping collects from the manipulator's fields: the six links as its bodies, the six
// joints as its subsystems and, beneath each joint, its hinge.
TEST_F(ManipulatorModel, LinksAreItsBodiesAndJointsItsSubsystems) {
    auto arm = evaluate();
    ASSERT_NE(arm, nullptr);
    std::vector<std::shared_ptr<Physics3D::Bodies::Body>> bodies;
    std::vector<std::shared_ptr<Physics3D::System>> systems;
    for (const auto& link : links(*arm)) bodies.push_back(link);
    for (const auto& joint : joints(*arm)) {
        systems.push_back(joint);
        EXPECT_THAT(joint->getValues<Physics3D::Interactions::Mate>(), ElementsAre(joint->mate()));
    }
    EXPECT_THAT(arm->getValues<Physics3D::Bodies::Body>(), ElementsAreArray(bodies));
    EXPECT_THAT(arm->getValues<Physics3D::System>(), ElementsAreArray(systems));
    EXPECT_TRUE(arm->getValues<Physics3D::Interactions::Mate>().empty());
}

TEST_F(ManipulatorModel, TheDataRecordHoldsTheModelsHingeRecords) {
    auto arm = evaluate();
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(arm->data(), nullptr);
    auto records = arm->data()->hinge_data();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->stiffness_around_normal(), 1000.0);
    EXPECT_NE(std::dynamic_pointer_cast<Robotics::Joints::FlexibleTorqueJointData>(records[1]), nullptr);
    EXPECT_EQ(records[1]->getOwner(), arm);
}

// The model builds its command with the static builder and routes it with the robot input's
// "process": one real input signal per spring input, in target order.
TEST_F(ManipulatorModel, TheModelRoutesItsCommandToTheSpringInputs) {
    auto arm = evaluate();
    ASSERT_NE(arm, nullptr);
    ObjectPtr input = arm->getDynamic("input").asObject();
    auto command =
        std::dynamic_pointer_cast<Robotics::Signals::RobotInputSignal>(arm->getDynamic("command").asObject());
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->target(), input);
    EXPECT_THAT(command->angles(), ElementsAreArray(Model::kCommandedAngles));

    std::vector<std::pair<double, ObjectPtr>> routed;
    const Any signals = arm->getDynamic("routed");
    for (const Any& element : signals.asArray()) {
        auto signal = std::dynamic_pointer_cast<Physics::Signals::RealInputSignal>(element.asObject());
        ASSERT_NE(signal, nullptr);
        routed.emplace_back(signal->value(), signal->target());
    }
    EXPECT_THAT(routed, ElementsAre(Pair(Model::kCommandedAngles[0], arm->getDynamic("shoulder_spring").asObject()),
                                    Pair(Model::kCommandedAngles[1], arm->getDynamic("elbow_spring").asObject())));
}

// Only the manipulator is a system without owner; initialising it twice walks its fields twice but
// initialises every object, and so snaps, once.
TEST_F(ManipulatorModel, InitialisesLinksAndJointsBeforeItself) {
    auto arm = evaluate();
    ASSERT_NE(arm, nullptr);
    for (const auto& joint : joints(*arm)) EXPECT_NE(joint->getOwner(), nullptr);
    std::vector<std::string> log;
    auto watcher = visited<Kelvo::Core::Object>("watcher", log);
    arm->setDynamic("watcher", Any(watcher));

    arm->triggerOnInit();
    arm->triggerOnInit();
    EXPECT_THAT(log, ElementsAre("watcher", "watcher init"));
    for (const auto& link : links(*arm)) ASSERT_NE(link->kinematics()->local_transform(), nullptr);
}

// Initialising the top-level manipulator snaps its links into a chain: each hinge's connectors
// share a point and a main axis, and the moving link's normal is turned from the fixed one by the
// hinge's initial angle. The base belongs to the arm, whose frame stays where it is, so link 1 is
// placed first and each later link on the one before it.
TEST_F(ManipulatorModel, InitialisingSnapsEveryHingesConnectorsTogetherAtItsInitialAngle) {
    auto arm = evaluate();
    ASSERT_NE(arm, nullptr);
    arm->triggerOnInit();

    constexpr double tolerance = 1e-12;
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE("joint " + std::to_string(i + 1));
        const auto charges = joints(*arm)[i]->mate()->charges();
        ASSERT_EQ(charges.size(), 2u);
        const ConnectorInArm fixed = inArmFrame(*charges[0]);
        const ConnectorInArm moving = inArmFrame(*charges[1]);
        expectNear(*moving.point, *fixed.point, tolerance);
        expectNear(*moving.axis, *fixed.axis, tolerance);
        EXPECT_NEAR(signedAngle(fixed.normal, moving.normal, fixed.axis), Model::kInitialAngles[i], tolerance);
    }
    // The chain starts at the arm's own connector, which did not move.
    expectNear(*inArmFrame(*arm->link1()->start()).point, *Math::Vec3::fromXYZ(0, 0, 0), tolerance);
}

}  // namespace
