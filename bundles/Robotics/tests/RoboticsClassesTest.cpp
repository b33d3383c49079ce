// The Robotics classes against their table: type lists, listings, object fields, narrowed joint
// fields, object and real lists, data records, the order in which initialisation walks links,
// joints and the manipulator, and the classes that have no method to call.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DriveTrain/Gear.h"
#include "DriveTrain/HingeActuator.h"
#include "DriveTrain/Shaft.h"
#include "DriveTrain/TorqueMotor.h"
#include "DriveTrain/TorqueMotorInput.h"
#include "Math/Vec3.h"
#include "Physics/Interactions/Interaction.h"
#include "Physics3D/Bodies/Inertia.h"
#include "Physics3D/Bodies/RigidBodyKinematics.h"
#include "Physics3D/Charges/Box.h"
#include "Physics3D/Charges/MateConnector.h"
#include "Physics3D/Charges/ObjGeometry.h"
#include "Physics3D/Interactions/Hinge.h"
#include "Physics3D/Interactions/Prismatic.h"
#include "Physics3D/Interactions/TorsionSpring.h"
#include "Physics3D/Signals/HingeAngleOutput.h"
#include "Physics3D/Signals/HingeAngularVelocityOutput.h"
#include "Physics3D/Signals/TorsionSpringAngleInput.h"
#include "Physics3D/Transform.h"
#include "kelvo.testing/RoboticsChecks.h"
#include "Robotics/Joints/FlexibleTorqueJoint.h"
#include "Robotics/Joints/HingeJoint.h"
#include "Robotics/Joints/HingeJointData.h"
#include "Robotics/Joints/HingeJointPosition.h"
#include "Robotics/Joints/Joint.h"
#include "Robotics/Links/LinkData.h"
#include "Robotics/Links/RigidLink.h"
#include "Robotics/Links/RigidObjLink.h"
#include "Robotics/Robots/SerialManipulatorData.h"
#include "Robotics/Robots/SixAxisSerialManipulator.h"
#include "Robotics/Signals/RobotInput.h"
#include "Robotics/Signals/RobotInputSignal.h"

namespace {

using namespace Kelvo::Testing;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::ThrowsMessage;

using Fields = std::vector<std::pair<std::string, std::string>>;

// Class keys are built by joining a namespace prefix and a class name, so kJoints + "HingeJoint"
// gives "Robotics::Joints::HingeJoint". The rows, writes and walks below depend on the exact
// spelling of these keys.
const std::string kJoints = "Robotics::Joints::";
const std::string kLinks = "Robotics::Links::";
const std::string kRobots = "Robotics::Robots::";
const std::string kSignals = "Robotics::Signals::";
const std::string kTransform = "Physics3D::Transform";
const std::string kHinge = "Physics3D::Interactions::Hinge";
const std::string kTorsionSpring = "Physics3D::Interactions::TorsionSpring";
const std::string kConnector = "Physics3D::Charges::MateConnector";
const std::string kBox = "Physics3D::Charges::Box";
const std::string kVec3 = "Math::Vec3";
// The one-dimensional velocity motor input is the actuator input class of FlexibleVelocityJoint.
// It is also the refused class for FlexibleTorqueJoint's actuator_input and for RobotInput's
// torque_targets.
const std::string kVelocityInput1D = "Physics1D::Signals::RotationalVelocityMotor1DVelocityInput";
const std::string kHingeAngleOutput = "Physics3D::Signals::HingeAngleOutput";
const std::string kHingeVelocityOutput = "Physics3D::Signals::HingeAngularVelocityOutput";

// The entry keys of every plain and hinge joint, in byte order. They include the two list keys,
// links and kinematically_controlled, which never appear among the object fields built by
// jointFields.
const std::vector<std::string> kJointKeys = {"actuator", "kinematically_controlled", "links", "local_transform",
                                             "mate"};
// The joint keys with the six keys that both flexible joints add, merged into one byte-ordered
// list of eleven.
const std::vector<std::string> kFlexibleJointKeys = {"actuator",
                                                     "actuator_input",
                                                     "gear",
                                                     "gear_shaft",
                                                     "hinge_angle_output",
                                                     "hinge_velocity_output",
                                                     "kinematically_controlled",
                                                     "links",
                                                     "local_transform",
                                                     "mate",
                                                     "motor_shaft"};
// The ten hinge record keys in byte order: five damping keys, then five stiffness keys.
// flexibleDataKeys depends on this split falling at index 5.
const std::vector<std::string> kHingeDataKeys = {
    "damping_along_cross",    "damping_along_main",     "damping_along_normal", "damping_around_cross",
    "damping_around_normal",  "stiffness_along_cross",  "stiffness_along_main", "stiffness_along_normal",
    "stiffness_around_cross", "stiffness_around_normal"};

// The keys of the hinge record with the flexible records' own ones in byte order among them.
std::vector<std::string> flexibleDataKeys(bool withMaxTorque) {
    // The gear_ and motor_ keys sort after every "damping_" key and before every "stiffness_" key.
    // They therefore go between the two halves of the hinge keys. With max_motor_torque this gives
    // 5 + 2 + 1 + 3 + 5 = 16 keys; without it, 15.
    std::vector<std::string> keys(kHingeDataKeys.begin(), kHingeDataKeys.begin() + 5);
    keys.insert(keys.end(), {"gear_inertia", "gear_ratio"});
    // "max_motor_torque" falls after "gear_ratio" and before "motor_damping", because 'a' sorts
    // before 'o'. Only the torque-driven record has this key; for the velocity-driven record it
    // stays an extra value.
    if (withMaxTorque) keys.push_back("max_motor_torque");
    keys.insert(keys.end(), {"motor_damping", "motor_inertia", "motor_stiffness"});
    keys.insert(keys.end(), kHingeDataKeys.begin() + 5, kHingeDataKeys.end());
    return keys;
}

// Object fields of a joint in byte order. Only the actuator and mate classes change from one level
// to the next. The list keys are left out because lists are not object fields.
Fields jointFields(const std::string& actuator, const std::string& mate) {
    return {{"actuator", actuator}, {"local_transform", kTransform}, {"mate", mate}};
}

// Both flexible joints narrow the mate to DriveTrain::HingeActuator and share the gear, shafts and
// hinge outputs. Only the actuator and its input differ. These are the nine object fields that
// objectFields returns for a flexible joint.
Fields flexibleJointFields(const std::string& actuator, const std::string& input) {
    return {{"actuator", actuator},
            {"actuator_input", input},
            {"gear", "DriveTrain::Gear"},
            {"gear_shaft", "DriveTrain::Shaft"},
            {"hinge_angle_output", kHingeAngleOutput},
            {"hinge_velocity_output", kHingeVelocityOutput},
            {"local_transform", kTransform},
            {"mate", "DriveTrain::HingeActuator"},
            {"motor_shaft", "DriveTrain::Shaft"}};
}

// The five object fields of a rigid link. Only the class of the contact geometry changes between
// RigidLink and RigidObjLink.
Fields linkFields(const std::string& geometry) {
    return {{"contact_geometry", geometry},
            {"end", kConnector},
            {"inertia", "Physics3D::Bodies::Inertia"},
            {"kinematics", "Physics3D::Bodies::RigidBodyKinematics"},
            {"start", kConnector}};
}

// The manipulator's keys and object fields: data, joint1..6, (the list), link1..6, local_transform.
std::vector<std::string> manipulatorKeys() {
    // Byte order places data, joint1..6, kinematically_controlled, link1..6 and then
    // local_transform. "link" sorts before "local" because 'i' sorts before 'o'. That makes 1 + 6
    // + 1 + 6 + 1 = 15 keys.
    std::vector<std::string> keys{"data"};
    for (int i = 1; i <= 6; ++i) keys.push_back("joint" + std::to_string(i));
    keys.push_back("kinematically_controlled");
    for (int i = 1; i <= 6; ++i) keys.push_back("link" + std::to_string(i));
    keys.push_back("local_transform");
    return keys;
}

// The object fields match the keys without the kinematically_controlled list, which makes 14
// fields.
Fields manipulatorFields() {
    // The joint class each slot narrows to, from joint1 to joint6. Each slot has its own
    // hinge-derived class, and no slot uses the plain Joint.
    const char* joints[] = {"HingeJoint",         "HingeJointPosition",  "PositionHingeJoint",
                            "VelocityHingeJoint", "FlexibleTorqueJoint", "FlexibleVelocityJoint"};
    // The link class of each slot, from link1 to link6. RigidLink appears in three slots and
    // RigidBoxLink in two.
    const char* links[] = {"RigidLink", "RigidBoxLink", "RigidObjLink", "RigidLink", "RigidBoxLink", "RigidLink"};
    Fields fields{{"data", kRobots + "SerialManipulatorData"}};
    for (int i = 0; i < 6; ++i) fields.emplace_back("joint" + std::to_string(i + 1), kJoints + joints[i]);
    for (int i = 0; i < 6; ++i) fields.emplace_back("link" + std::to_string(i + 1), kLinks + links[i]);
    fields.emplace_back("local_transform", kTransform);
    return fields;
}

// Every class, in the order the bundle registers them.
const std::vector<ClassRow>& roboticsClasses() {
    // The function-local static builds the table once and shares it across every test. Each row
    // holds the class key, its direct base, its sorted entry keys and its sorted object fields
    // with their narrowed classes. An empty field list means the class declares no object fields.
    static const std::vector<ClassRow> rows = {
        {kJoints + "FlexibleTorqueJoint", kJoints + "HingeJoint", kFlexibleJointKeys,
         flexibleJointFields("DriveTrain::TorqueMotor", "DriveTrain::TorqueMotorInput")},
        {kJoints + "FlexibleTorqueJointData", kJoints + "HingeJointData", flexibleDataKeys(true), {}},
        {kJoints + "FlexibleVelocityJoint", kJoints + "HingeJoint", kFlexibleJointKeys,
         flexibleJointFields("Physics1D::Interactions::RotationalVelocityMotor", kVelocityInput1D)},
        {kJoints + "FlexibleVelocityJointData", kJoints + "HingeJointData", flexibleDataKeys(false), {}},
        {kJoints + "HingeJoint", kJoints + "Joint", kJointKeys, jointFields(kTorsionSpring, kHinge)},
        {kJoints + "HingeJointData", kJoints + "JointData", kHingeDataKeys, {}},
        {kJoints + "HingeJointPosition", kJoints + "HingeJoint", kJointKeys,
         jointFields(kTorsionSpring, "DriveTrain::HingeActuator")},
        {kJoints + "Joint", "Physics3D::System", kJointKeys,
         jointFields("DriveTrain::TorqueMotor", "Physics3D::Interactions::Prismatic")},
        {kJoints + "JointData", "Kelvo::Core::Object", {}, {}},
        {kJoints + "PositionHingeJoint", kJoints + "HingeJoint", kJointKeys, jointFields(kTorsionSpring, kHinge)},
        {kJoints + "VelocityHingeJoint", kJoints + "HingeJoint", kJointKeys,
         jointFields("Physics3D::Interactions::RotationalVelocityMotor", kHinge)},
        {kLinks + "LinkData",
         "Kelvo::Core::Object",
         {"end_main_axis", "end_normal", "end_position", "inertia", "start_main_axis", "start_normal",
          "start_position"},
         {{"end_main_axis", kVec3},
          {"end_normal", kVec3},
          {"end_position", kVec3},
          {"inertia", "Physics3D::Bodies::Inertia"},
          {"start_main_axis", kVec3},
          {"start_normal", kVec3},
          {"start_position", kVec3}}},
        {kLinks + "RigidBoxLink",
         kLinks + "RigidLink",
         {"arrow", "contact_geometry", "end", "geometry", "inertia", "kinematics", "start"},
         {{"arrow", kBox},
          {"contact_geometry", "Physics3D::Charges::Sphere"},
          {"end", kConnector},
          {"geometry", kBox},
          {"inertia", "Physics3D::Bodies::Inertia"},
          {"kinematics", "Physics3D::Bodies::RigidBodyKinematics"},
          {"start", kConnector}}},
        {kLinks + "RigidLink",
         "Physics3D::Bodies::RigidBody",
         {"contact_geometry", "end", "inertia", "kinematics", "start"},
         linkFields("Physics3D::Charges::Cylinder")},
        {kLinks + "RigidObjLink",
         kLinks + "RigidLink",
         {"contact_geometry", "end", "inertia", "kinematics", "start"},
         linkFields("Physics3D::Charges::ObjGeometry")},
        {kRobots + "Robot",
         "Physics3D::System",
         {"kinematically_controlled", "local_transform"},
         {{"local_transform", kTransform}}},
        {kRobots + "SerialManipulatorData", "Kelvo::Core::Object", {"hinge_data", "link_data"}, {}},
        {kRobots + "SixAxisSerialManipulator", kRobots + "Robot", manipulatorKeys(), manipulatorFields()},
        {kSignals + "RobotInput",
         "Physics::Signals::Input",
         {"angle_targets", "angular_velocity_targets", "torque_targets"},
         {}},
        {kSignals + "RobotInputSignal",
         "Physics::Signals::InputSignal",
         {"angles", "angular_velocities", "target", "torques"},
         {{"target", "Physics3D::Signals::TorsionSpringAngleInput"}}},
        {kSignals + "RobotOutput", "Physics::Signals::Output", {"angle_sources", "angular_velocity_sources"}, {}},
        {kSignals + "RobotOutputSignal",
         "Physics::Signals::OutputSignal",
         {"angles", "angular_velocities", "source"},
         {{"source", kHingeAngleOutput}}},
    };
    // Callers keep this reference, for example to filter rows or to count them, so the table must
    // outlive each test.
    return rows;
}

// Each test gets its own context, filled by roboticsContext(), so registrations and objects do not
// leak from one test to another.
class RoboticsClasses : public ::testing::Test {
protected:
    std::shared_ptr<EvaluatorContext> context = roboticsContext();
    // Creates an object through this fixture's context by class key, so every made object comes
    // from the same registered factories.
    ObjectPtr make(const std::string& key) const { return Kelvo::Testing::make(*context, key); }
};

// The count makes a silently dropped row fail here, instead of leaving a class unchecked by the
// loop.
TEST_F(RoboticsClasses, EveryClassMatchesItsRow) {
    // 11 joint classes, 4 link classes, 3 robot classes and 4 signal classes make 22 rows.
    ASSERT_EQ(roboticsClasses().size(), 22u);
    for (const ClassRow& row : roboticsClasses()) expectClassRow(*context, row);
}

// getTypeList runs from Kelvo::Core::Object down to the object's own class, passing through the
// bases of other bundles. Both a system branch and a body branch are checked.
TEST_F(RoboticsClasses, TypeListsRunFromTheRootToTheClass) {
    EXPECT_THAT(make(kJoints + "FlexibleTorqueJoint")->getTypeList(),
                ElementsAre("Kelvo::Core::Object", "Physics::System", "Physics3D::System", "Robotics::Joints::Joint",
                            "Robotics::Joints::HingeJoint", "Robotics::Joints::FlexibleTorqueJoint"));
    EXPECT_THAT(
        make(kLinks + "RigidBoxLink")->getTypeList(),
        ElementsAre("Kelvo::Core::Object", "Physics::Bodies::Body", "Physics3D::Bodies::Body",
                    "Physics3D::Bodies::RigidBody", "Robotics::Links::RigidLink", "Robotics::Links::RigidBoxLink"));
    EXPECT_THAT(make(kRobots + "SixAxisSerialManipulator")->getTypeList(),
                ElementsAre("Kelvo::Core::Object", "Physics::System", "Physics3D::System", "Robotics::Robots::Robot",
                            "Robotics::Robots::SixAxisSerialManipulator"));
    EXPECT_THAT(
        make(kSignals + "RobotOutputSignal")->getTypeList(),
        ElementsAre("Kelvo::Core::Object", "Physics::Signals::OutputSignal", "Robotics::Signals::RobotOutputSignal"));
}

// ---- Object fields and narrowing ----

TEST_F(RoboticsClasses, ObjectFieldsKeepTheClassInForceAndItsSubclassesOnly) {
    // Each row names the owning class, the field, the class of the object written and whether the
    // write is kept. A subclass of the narrowed class is kept, for example HingeActuator as a
    // HingeJoint's mate. A sibling or a base class is refused, for example Prismatic, or Mate, as
    // a hinge mate.
    const ObjectWrite writes[] = {
        // Joints: the mate and the actuator as each class narrows them.
        {kJoints + "Joint", "mate", "Physics1D::Interactions::Mate", false},
        {kJoints + "Joint", "actuator", "Physics1D::Interactions::RotationalVelocityMotor", true},
        {kJoints + "HingeJoint", "mate", "Physics3D::Interactions::Mate", false},
        {kJoints + "HingeJoint", "mate", "Physics3D::Interactions::Prismatic", false},
        {kJoints + "HingeJoint", "mate", "DriveTrain::HingeActuator", true},
        {kJoints + "HingeJoint", "actuator", "DriveTrain::Engine", true},
        {kJoints + "HingeJointPosition", "actuator", "Physics3D::Interactions::LinearSpring", false},
        {kJoints + "PositionHingeJoint", "actuator", "Physics3D::Interactions::RotationalVelocityMotor", false},
        {kJoints + "VelocityHingeJoint", "actuator", "Physics1D::Interactions::RotationalVelocityMotor", false},
        {kJoints + "VelocityHingeJoint", "actuator", "Physics3D::Interactions::LinearVelocityMotor", false},
        {kJoints + "FlexibleTorqueJoint", "mate", kHinge, false},
        {kJoints + "FlexibleTorqueJoint", "actuator", "DriveTrain::Engine", false},
        {kJoints + "FlexibleTorqueJoint", "actuator_input", kVelocityInput1D, false},
        {kJoints + "FlexibleTorqueJoint", "hinge_angle_output", kHingeVelocityOutput, false},
        {kJoints + "FlexibleTorqueJoint", "gear", "Physics1D::Interactions::Mate", false},
        {kJoints + "FlexibleVelocityJoint", "mate", kHinge, false},
        {kJoints + "FlexibleVelocityJoint", "actuator", "Physics3D::Interactions::RotationalVelocityMotor", false},
        {kJoints + "FlexibleVelocityJoint", "actuator_input", "DriveTrain::TorqueMotorInput", false},
        {kJoints + "FlexibleVelocityJoint", "motor_shaft", "Physics1D::Bodies::RotationalBody", false},
        // Links: their connectors, geometries and the rigid body's narrowed fields.
        {kLinks + "RigidLink", "start", "Physics1D::Charges::MateConnector", false},
        {kLinks + "RigidLink", "kinematics", "Physics3D::Bodies::Kinematics", false},
        {kLinks + "RigidLink", "inertia", "Physics1D::Bodies::Inertia", false},
        {kLinks + "RigidBoxLink", "contact_geometry", "Physics3D::Charges::TriMesh", true},
        {kLinks + "RigidBoxLink", "geometry", "Physics3D::Charges::Sphere", false},
        {kLinks + "RigidObjLink", "contact_geometry", kBox, false},
        {kLinks + "RigidObjLink", "contact_geometry", "Physics3D::Charges::TriMesh", false},
        {kLinks + "LinkData", "inertia", kVec3, false},
        {kLinks + "LinkData", "start_normal", "Math::Quat", false},
        // The manipulator: links and hinge joints of every kind, never a plain joint.
        {kRobots + "SixAxisSerialManipulator", "link2", kLinks + "RigidBoxLink", true},
        {kRobots + "SixAxisSerialManipulator", "link2", kLinks + "LinkData", false},
        {kRobots + "SixAxisSerialManipulator", "joint4", kJoints + "VelocityHingeJoint", true},
        {kRobots + "SixAxisSerialManipulator", "joint4", kJoints + "FlexibleTorqueJoint", true},
        {kRobots + "SixAxisSerialManipulator", "joint4", kJoints + "Joint", false},
        {kRobots + "SixAxisSerialManipulator", "data", kRobots + "Robot", false},
        // The signals' inherited endpoints.
        {kSignals + "RobotInputSignal", "target", kSignals + "RobotInput", true},
        {kSignals + "RobotInputSignal", "target", kHingeAngleOutput, false},
        {kSignals + "RobotOutputSignal", "source", kSignals + "RobotOutput", true},
        {kSignals + "RobotOutputSignal", "source", "Physics3D::Signals::TorsionSpringAngleInput", false},
    };
    // expectObjectWrite makes the owner and an object of the named class, writes it, and checks
    // the outcome against the row's flag.
    for (const ObjectWrite& write : writes) expectObjectWrite(*context, write);
}

// A narrowed field lives in the base's member: every level reads the one stored object, each as
// its own class, and a wrong-class write after a right one empties it for all of them.
TEST_F(RoboticsClasses, ANarrowedFieldIsTheBasesMemberSeenAsTheNarrowerClass) {
    // Created directly, without the context. The narrowing checks below then come from the class
    // itself and not from a factory.
    auto joint = std::make_shared<Robotics::Joints::FlexibleTorqueJoint>();
    auto motor = std::make_shared<DriveTrain::TorqueMotor>();
    auto actuator = std::make_shared<DriveTrain::HingeActuator>();
    joint->setDynamic("actuator", Any(motor));
    joint->setDynamic("mate", Any(actuator));

    // Base-class references give access to the accessors of the Joint and HingeJoint levels, so
    // each level's view of the same member can be compared.
    const Robotics::Joints::Joint& asJoint = *joint;
    const Robotics::Joints::HingeJoint& asHingeJoint = *joint;
    EXPECT_EQ(joint->actuator(), motor);
    // The base accessor returns the same object, typed as the base's Interaction class. There is
    // one stored pointer, not a copy for each level.
    EXPECT_EQ(asJoint.actuator(), std::static_pointer_cast<Physics::Interactions::Interaction>(motor));
    EXPECT_EQ(joint->mate(), actuator);
    EXPECT_EQ(asHingeJoint.mate(), std::static_pointer_cast<Physics3D::Interactions::Hinge>(actuator));
    EXPECT_EQ(joint->getDynamic("mate"), Any(actuator));

    // A plain Hinge passes HingeJoint's narrowing but not FlexibleTorqueJoint's, which requires a
    // HingeActuator. The write therefore empties mate at every level, and the dynamic read becomes
    // Undefined.
    joint->setDynamic("mate", Any(make(kHinge)));
    EXPECT_EQ(joint->mate(), nullptr);
    EXPECT_EQ(asJoint.mate(), nullptr);
    EXPECT_TRUE(joint->getDynamic("mate").isUndefined());

    // The objects of the listing are read as the most derived class sees them.
    joint->setDynamic("actuator", Any(make("DriveTrain::Engine")));
    // An Engine is a valid HingeJoint actuator, but FlexibleTorqueJoint refuses it. The
    // Joint-level accessor therefore sees nullptr as well.
    EXPECT_EQ(asJoint.actuator(), nullptr);
    // Mate and actuator are now empty, and the seven other object fields were never set. All nine
    // entries of the listing are therefore nullptr.
    EXPECT_EQ(objectFields(*joint), ObjectList(9, nullptr));
}

// RigidObjLink narrows contact_geometry from RigidLink's Cylinder to ObjGeometry. A Box, which is
// accepted nowhere in this hierarchy, empties it.
TEST_F(RoboticsClasses, AnObjLinkKeepsOnlyMeshFilesAsItsContactGeometry) {
    auto link = std::make_shared<Robotics::Links::RigidObjLink>();
    auto mesh = std::make_shared<Physics3D::Charges::ObjGeometry>();
    link->setDynamic("contact_geometry", Any(mesh));
    EXPECT_EQ(link->contact_geometry(), mesh);
    // Read through the RigidLink level, the geometry is still the mesh, which shows that the
    // narrowing shares the base's member.
    EXPECT_EQ(static_cast<const Robotics::Links::RigidLink&>(*link).contact_geometry(), mesh);

    link->setDynamic("contact_geometry", Any(make(kBox)));
    EXPECT_EQ(link->contact_geometry(), nullptr);
    EXPECT_TRUE(link->getDynamic("contact_geometry").isUndefined());
}

// The two spring-held hinge joints differ in their names only.
TEST_F(RoboticsClasses, HingeJointPositionAndPositionHingeJointDifferOnlyInTheirNames) {
    // Two distinct registered classes. Comparing what lookup returns guards against one key being
    // an alias of the other.
    ASSERT_NE(*context->lookup(kJoints + "HingeJointPosition"), *context->lookup(kJoints + "PositionHingeJoint"));
    ObjectPtr first = make(kJoints + "HingeJointPosition");
    ObjectPtr second = make(kJoints + "PositionHingeJoint");
    EXPECT_EQ(first->getTypeList().back(), "Robotics::Joints::HingeJointPosition");
    EXPECT_EQ(second->getTypeList().back(), "Robotics::Joints::PositionHingeJoint");
    // Every type except the last is compared, so both classes have the same chain of bases.
    std::vector<std::string> firstTypes(first->getTypeList().begin(), first->getTypeList().end() - 1);
    std::vector<std::string> secondTypes(second->getTypeList().begin(), second->getTypeList().end() - 1);
    EXPECT_EQ(firstTypes, secondTypes);

    // Each class refuses a 3D velocity motor as actuator and keeps a torsion spring. Their
    // narrowing is therefore the same.
    for (const ObjectPtr& joint : {first, second}) {
        joint->setDynamic("actuator", Any(make("Physics3D::Interactions::RotationalVelocityMotor")));
        EXPECT_TRUE(joint->getDynamic("actuator").isUndefined());
        joint->setDynamic("actuator", Any(make(kTorsionSpring)));
        EXPECT_EQ(joint->getDynamic("actuator").asObject()->getTypeList().back(), kTorsionSpring);
    }
    // Equal entry keys complete the claim that only the names differ.
    EXPECT_EQ(entryKeys(*first), entryKeys(*second));
}

// ---- Lists ----

// An object list of the bundle, with a class its entries take and one they refuse.
struct ObjectListField {
    // The owner class, the list key, a class its entries accept, and a class whose entries are
    // stored as empty.
    std::string owner, key, entryClass, otherClass;
};

// Lists belong to joints, manipulator data and robot endpoints. The refused class is often a close
// relative, such as a base class or the other hinge output, so the check is exact.
const ObjectListField kObjectLists[] = {
    {kJoints + "Joint", "links", kLinks + "RigidObjLink", "Physics3D::Bodies::RigidBody"},
    {kJoints + "FlexibleVelocityJoint", "kinematically_controlled", kLinks + "RigidLink", kLinks + "LinkData"},
    {kRobots + "SerialManipulatorData", "link_data", kLinks + "LinkData", kLinks + "RigidLink"},
    {kRobots + "SerialManipulatorData", "hinge_data", kJoints + "FlexibleVelocityJointData", kJoints + "JointData"},
    {kSignals + "RobotInput", "angle_targets", "Physics3D::Signals::TorsionSpringAngleInput", kHingeAngleOutput},
    {kSignals + "RobotInput", "angular_velocity_targets", kVelocityInput1D,
     "Physics3D::Signals::RotationalVelocityMotorVelocityInput"},
    {kSignals + "RobotInput", "torque_targets", "DriveTrain::TorqueMotorInput", kVelocityInput1D},
    {kSignals + "RobotOutput", "angle_sources", kHingeAngleOutput, kHingeVelocityOutput},
    {kSignals + "RobotOutput", "angular_velocity_sources", kHingeVelocityOutput, kHingeAngleOutput},
};

// Every list in kObjectLists goes through the same empty-read, mixed-write and replace sequence.
TEST_F(RoboticsClasses, ObjectListsKeepTheirOrderAndAnEmptyEntryForAnotherClass) {
    for (const ObjectListField& list : kObjectLists) {
        SCOPED_TRACE(list.owner + "." + list.key);
        ObjectPtr owner = make(list.owner);
        // A list that was never written reads as an empty array, not Undefined.
        EXPECT_EQ(owner->getDynamic(list.key), Any(std::vector<Any>{}));

        ObjectPtr first = make(list.entryClass);
        ObjectPtr last = make(list.entryClass);
        // The middle object has the wrong class. It is stored as an empty Any in its own position
        // and does not cause an error, so first and last keep their indexes 0 and 2.
        owner->setDynamic(list.key, Any(std::vector<Any>{Any(first), Any(make(list.otherClass)), Any(last)}));
        EXPECT_EQ(owner->getDynamic(list.key), Any(std::vector<Any>{Any(first), Any(), Any(last)}));
        // List entries do not appear among the object fields, so the first entry must not be found
        // there.
        const ObjectList fields = objectFields(*owner);  // lists are no object fields
        EXPECT_EQ(std::count(fields.begin(), fields.end(), first), 0);

        // A second write replaces the whole list.
        owner->setDynamic(list.key, Any(std::vector<Any>{Any(last)}));
        // The earlier three-entry list is gone, not appended to: only last remains.
        EXPECT_EQ(owner->getDynamic(list.key), Any(std::vector<Any>{Any(last)}));
    }
}

// Each list is first filled with two valid entries, so a failed write visibly removes them.
TEST_F(RoboticsClasses, AnObjectListIsClearedBeforeAWriteCanFail) {
    for (const ObjectListField& list : kObjectLists) {
        SCOPED_TRACE(list.owner + "." + list.key);
        ObjectPtr owner = make(list.owner);
        ObjectPtr entry = make(list.entryClass);
        const Any full(std::vector<Any>{Any(entry), Any(make(list.entryClass))});

        // The list starts from two accepted entries each time, which shows what a failing write
        // removes.
        owner->setDynamic(list.key, Any(full));
        // A write that is not an array throws, and the list it left behind reads as empty. The old
        // two entries are therefore removed before the conversion fails.
        EXPECT_THAT([&] { owner->setDynamic(list.key, Any(1.0)); },
                    ThrowsMessage<std::runtime_error>("Any does not represent an Array"));
        EXPECT_EQ(owner->getDynamic(list.key), Any(std::vector<Any>{}));

        owner->setDynamic(list.key, Any(full));
        EXPECT_THAT(
            [&] {
                // An empty Any is not an object, so the second entry throws. This differs from an
                // object of the wrong class, which is stored as empty.
                owner->setDynamic(list.key, Any(std::vector<Any>{Any(entry), Any()}));
            },
            ThrowsMessage<std::runtime_error>("Any does not represent an Object"));
        // The entry converted before the failure stays. The list keeps everything up to the
        // failing index.
        EXPECT_EQ(owner->getDynamic(list.key), Any(std::vector<Any>{Any(entry)}));
    }
}

// The typed accessors return the list as narrowed pointers. A refused entry comes back as nullptr,
// and a subclass entry comes back as its narrowed base.
TEST_F(RoboticsClasses, TypedListAccessorsGiveTheStoredEntries) {
    auto data = std::make_shared<Robotics::Robots::SerialManipulatorData>();
    auto hinge = std::make_shared<Robotics::Joints::HingeJointData>();
    auto flexible = make(kJoints + "FlexibleTorqueJointData");
    // A JointData is not a HingeJointData, so it becomes the middle nullptr. A
    // FlexibleTorqueJointData is a HingeJointData subclass and is kept.
    data->setDynamic("hinge_data", Any(std::vector<Any>{Any(hinge), Any(make(kJoints + "JointData")), Any(flexible)}));
    EXPECT_THAT(data->hinge_data(),
                ElementsAre(hinge, nullptr, std::dynamic_pointer_cast<Robotics::Joints::HingeJointData>(flexible)));
    // Object lists are not object fields, so a record holding only lists has an empty field
    // listing.
    EXPECT_TRUE(data->link_data().empty());
    EXPECT_TRUE(objectFields(*data).empty());

    auto input = std::make_shared<Robotics::Signals::RobotInput>();
    auto target = std::make_shared<Physics3D::Signals::TorsionSpringAngleInput>();
    // The same target written twice is kept twice. Lists do not remove duplicates.
    input->setDynamic("angle_targets", Any(std::vector<Any>{Any(target), Any(target)}));
    EXPECT_THAT(input->angle_targets(), ElementsAre(target, target));
}

// The real lists of the two robot signals.
const std::pair<std::string, std::string> kRealLists[] = {
    {kSignals + "RobotInputSignal", "angles"},
    {kSignals + "RobotInputSignal", "angular_velocities"},
    {kSignals + "RobotInputSignal", "torques"},
    {kSignals + "RobotOutputSignal", "angles"},
    {kSignals + "RobotOutputSignal", "angular_velocities"},
};

// Every real list in kRealLists goes through the same conversion and failure checks.
TEST_F(RoboticsClasses, RealListsConvertIntsAndAreClearedBeforeAWriteCanFail) {
    for (const auto& list : kRealLists) {
        // Named references, not structured bindings: C++17 lambdas cannot capture those.
        const std::string& owner = list.first;
        // These are references into the static table, so the lambdas below stay valid throughout
        // the loop.
        const std::string& key = list.second;
        SCOPED_TRACE(owner + "." + key);
        ObjectPtr signal = make(owner);
        // An unwritten real list reads as an empty array.
        EXPECT_EQ(signal->getDynamic(key), Any(std::vector<Any>{}));
        // The int 2 is converted, so it reads back as the real 2.0.
        signal->setDynamic(key, Any(std::vector<Any>{Any(2), Any(0.5)}));
        EXPECT_EQ(signal->getDynamic(key), Any(std::vector<Any>{Any(2.0), Any(0.5)}));

        // As with object lists, a value that is not an array throws and leaves the list empty.
        EXPECT_THAT([&] { signal->setDynamic(key, Any(1.0)); },
                    ThrowsMessage<std::runtime_error>("Any does not represent an Array"));
        EXPECT_EQ(signal->getDynamic(key), Any(std::vector<Any>{}));

        EXPECT_THAT(
            [&] {
                // "two" is not a real, so the write stops at index 1. Only 1.0, converted before
                // the failure, remains.
                signal->setDynamic(key, Any(std::vector<Any>{Any(1.0), Any("two"), Any(3.0)}));
            },
            ThrowsMessage<std::runtime_error>("Any does not represent a Real"));
        EXPECT_EQ(signal->getDynamic(key), Any(std::vector<Any>{Any(1.0)}));
    }
    // The typed accessor returns plain doubles, and an unwritten list is empty rather than
    // missing.
    auto signal = std::make_shared<Robotics::Signals::RobotInputSignal>();
    signal->setDynamic("torques", Any(std::vector<Any>{Any(2), Any(0.5)}));
    EXPECT_THAT(signal->torques(), ElementsAre(2.0, 0.5));
    EXPECT_TRUE(signal->angles().empty());
}

// ---- Reals, refused writes and extra values ----

TEST_F(RoboticsClasses, FieldsConvertOrRefuseAndKeepTheirValue) {
    // The objects made once here serve both as values that are kept and, for inertia, as a refused
    // value for a real field.
    const Any inertia(make("Physics3D::Bodies::Inertia"));
    const Any link(make(kLinks + "RigidLink"));
    const Any hinge(make(kHinge));
    const Any actuator(make("DriveTrain::HingeActuator"));
    // Each row holds the owner, the key, a written value, the value read back, a refused value and
    // its error. Ints become reals, for example Any(3) reads back as 3.0. Strings, bools, arrays,
    // objects and an empty Any are all refused for reals. Non-objects, including an empty Any, are
    // refused for object fields.
    const FieldWrite writes[] = {
        {kJoints + "FlexibleTorqueJointData", "gear_ratio", Any(3), Any(3.0), Any("3"),
         "Any does not represent a Real"},
        {kJoints + "FlexibleTorqueJointData", "max_motor_torque", Any(12.5), Any(12.5), Any(),
         "Any does not represent a Real"},
        {kJoints + "FlexibleVelocityJointData", "motor_inertia", Any(-1), Any(-1.0), Any(true),
         "Any does not represent a Real"},
        {kJoints + "HingeJointData", "damping_along_cross", Any(0.25), Any(0.25), Any(std::vector<Any>{}),
         "Any does not represent a Real"},
        {kJoints + "HingeJointData", "stiffness_around_normal", Any(7), Any(7.0), Any(inertia),
         "Any does not represent a Real"},
        {kLinks + "LinkData", "inertia", inertia, inertia, Any(1.0), "Any does not represent an Object"},
        {kRobots + "SixAxisSerialManipulator", "link1", link, link, Any(), "Any does not represent an Object"},
        {kJoints + "HingeJoint", "mate", hinge, hinge, Any("hinge"), "Any does not represent an Object"},
        {kJoints + "FlexibleTorqueJoint", "mate", actuator, actuator, Any(0), "Any does not represent an Object"},
    };
    // expectFieldWrite checks every row: the accepted write, its read-back, and the refusal
    // message for the refused value.
    for (const FieldWrite& write : writes) expectFieldWrite(*context, write);

    auto data = std::make_shared<Robotics::Joints::HingeJointData>();
    // A second write replaces the first. Real fields hold one value and do not accumulate.
    data->setDynamic("damping_along_main", Any(1.0));
    data->setDynamic("damping_along_main", Any(2.0));
    EXPECT_EQ(data->damping_along_main(), 2.0);
    EXPECT_EQ(data->stiffness_along_main(), 0.0);  // never set: reals start at zero
}

// Each key belongs to another class, or lies beyond this class's range, as link7 does. It is kept
// as an extra value and not treated as a declared field. For example, max_motor_torque is a field
// only of FlexibleTorqueJointData.
TEST_F(RoboticsClasses, KeysOfOtherClassesStayExtraValues) {
    expectExtraKey(*context, kJoints + "FlexibleVelocityJointData", "max_motor_torque");
    expectExtraKey(*context, kJoints + "JointData", "stiffness_around_main");
    expectExtraKey(*context, kJoints + "HingeJoint", "stiffness");
    expectExtraKey(*context, kJoints + "Joint", "motor_shaft");
    expectExtraKey(*context, kLinks + "LinkData", "mass");
    expectExtraKey(*context, kLinks + "RigidLink", "arrow");
    expectExtraKey(*context, kRobots + "Robot", "link1");
    expectExtraKey(*context, kRobots + "SixAxisSerialManipulator", "link7");
    expectExtraKey(*context, kSignals + "RobotInput", "angles");
    expectExtraKey(*context, kSignals + "RobotOutputSignal", "torques");
}

// Only RobotInput and RobotOutput register a process method. The rest of the table is checked to
// have none.
TEST_F(RoboticsClasses, OnlyTheRobotEndpointsHaveAMethodToCall) {
    std::vector<ClassRow> withoutMethods;
    for (const ClassRow& row : roboticsClasses())
        if (row.key != kSignals + "RobotInput" && row.key != kSignals + "RobotOutput") withoutMethods.push_back(row);
    // 22 rows minus the two endpoints leave 20. The check fails if the filter stops matching.
    ASSERT_EQ(withoutMethods.size(), 20u);
    expectNoMethods(*context, withoutMethods);
}

// ---- Initialisation walks ----

// Each level walks what it declares or narrows, so one walk asks the mate three times and the
// actuator twice; each object initialises once, the joint last.
TEST_F(RoboticsClasses, AFlexibleJointWalksEveryLevelsFieldsThenItself) {
    // visited adds a name to the log each time the walk asks for the object, and adds "<name>
    // init" when it initialises.
    std::vector<std::string> log;
    auto joint = visited<Robotics::Joints::FlexibleTorqueJoint>("joint", log);
    // The fields are set in roughly the reverse of the walk order. The expected log therefore
    // comes from the class levels and not from the order of the writes.
    joint->setDynamic("local_transform", Any(visited<Physics3D::Transform>("transform", log)));
    joint->setDynamic("hinge_velocity_output",
                      Any(visited<Physics3D::Signals::HingeAngularVelocityOutput>("velocity output", log)));
    joint->setDynamic("hinge_angle_output", Any(visited<Physics3D::Signals::HingeAngleOutput>("angle output", log)));
    joint->setDynamic("actuator_input", Any(visited<DriveTrain::TorqueMotorInput>("input", log)));
    joint->setDynamic("mate", Any(visited<DriveTrain::HingeActuator>("mate", log)));
    joint->setDynamic("gear_shaft", Any(visited<DriveTrain::Shaft>("gear shaft", log)));
    joint->setDynamic("gear", Any(visited<DriveTrain::Gear>("gear", log)));
    joint->setDynamic("motor_shaft", Any(visited<DriveTrain::Shaft>("motor shaft", log)));
    joint->setDynamic("actuator", Any(visited<DriveTrain::TorqueMotor>("actuator", log)));
    auto link = visited<Robotics::Links::RigidLink>("link", log);
    // The link is listed, but list entries are not walked, so "link" never appears in the log.
    joint->setDynamic("links", Any(std::vector<Any>{Any(link)}));
    // An extra key holding a Transform is walked on the first pass and initialised before the
    // joint.
    joint->setDynamic("extra", Any(visited<Physics3D::Transform>("extra", log)));

    // In the first pass, each object initialises when it is first asked for. Later requests for
    // mate and actuator from the base levels add only their names, without another init.
    joint->triggerOnInit();
    EXPECT_THAT(
        log, ElementsAre("joint", "actuator", "actuator init", "motor shaft", "motor shaft init", "gear", "gear init",
                         "gear shaft", "gear shaft init", "mate", "mate init", "input", "input init", "angle output",
                         "angle output init", "velocity output", "velocity output init", "mate", "mate", "actuator",
                         "transform", "transform init", "extra", "extra init", "joint init"));

    // A second walk asks every field again; nothing initialises twice.
    log.clear();
    // This time nothing initialises, and neither "extra" nor "joint init" appears. The result is
    // 13 entries: the joint and its twelve repeated field requests.
    joint->triggerOnInit();
    EXPECT_THAT(log, ElementsAre("joint", "actuator", "motor shaft", "gear", "gear shaft", "mate", "input",
                                 "angle output", "velocity output", "mate", "mate", "actuator", "transform"));
}

// The two joints show different field orders. HingeJointPosition's own level asks for the actuator
// before the mate, while a plain Joint asks for the mate first.
TEST_F(RoboticsClasses, HingeJointsStartTheWalkAtTheirOwnLevel) {
    std::vector<std::string> log;
    auto position = visited<Robotics::Joints::HingeJointPosition>("position joint", log);
    position->setDynamic("mate", Any(visited<Physics3D::Interactions::Hinge>("hinge", log)));
    position->setDynamic("actuator", Any(visited<Physics3D::Interactions::TorsionSpring>("spring", log)));
    auto plain = visited<Robotics::Joints::Joint>("joint", log);
    plain->setDynamic("actuator", Any(visited<DriveTrain::TorqueMotor>("motor", log)));
    plain->setDynamic("mate", Any(visited<Physics3D::Interactions::Hinge>("mate", log)));

    // The position joint's base level asks again for hinge and spring, which are already
    // initialised, so only their names are added. No transform is logged because none was set.
    position->triggerOnInit();
    plain->triggerOnInit();
    EXPECT_THAT(log,
                ElementsAre("position joint", "spring", "spring init", "hinge", "hinge init", "hinge", "spring",
                            "position joint init", "joint", "mate", "mate init", "motor", "motor init", "joint init"));

    // A mate of another class is held empty and not walked.
    log.clear();
    auto hingeJoint = visited<Robotics::Joints::HingeJoint>("hinge joint", log);
    // HingeJoint refuses a Prismatic mate. The field is empty, so the walk has nothing to ask for,
    // and the log holds only the joint and its own init.
    hingeJoint->setDynamic("mate", Any(visited<Physics3D::Interactions::Prismatic>("prismatic", log)));
    hingeJoint->triggerOnInit();
    EXPECT_THAT(log, ElementsAre("hinge joint", "hinge joint init"));
}

// The data record, the links and the joints, each in number order, then the system's transform;
// the manipulator initialises last, and only once.
TEST_F(RoboticsClasses, AManipulatorInitialisesDataLinksAndJointsBeforeItself) {
    // The manipulator's walk order: data first, then links 1 to 6, then joints 1 to 6, then the
    // transform, then the arm itself.
    std::vector<std::string> log;
    auto arm = visited<Robotics::Robots::SixAxisSerialManipulator>("arm", log);
    arm->setDynamic("local_transform", Any(visited<Physics3D::Transform>("transform", log)));
    // Joints and links are set from 6 down to 1, yet the walk goes in number order, so the order
    // of the writes does not decide it.
    for (int i = 6; i >= 1; --i) {
        arm->setDynamic("joint" + std::to_string(i),
                        Any(visited<Robotics::Joints::HingeJoint>("joint" + std::to_string(i), log)));
        arm->setDynamic("link" + std::to_string(i),
                        Any(visited<Robotics::Links::RigidLink>("link" + std::to_string(i), log)));
    }
    auto data = visited<Robotics::Robots::SerialManipulatorData>("data", log);
    // The data record's link_data list holds an object, but the list is not walked, so "link data"
    // is absent from the expected log.
    data->setDynamic("link_data", Any(std::vector<Any>{Any(visited<Robotics::Links::LinkData>("link data", log))}));
    arm->setDynamic("data", Any(data));

    arm->triggerOnInit();
    // The expected log is built in walk order, so it lines up with the walk sequence described
    // above.
    std::vector<std::string> expected{"arm", "data", "data init"};
    for (const char* kind : {"link", "joint"})
        for (int i = 1; i <= 6; ++i) {
            expected.push_back(kind + std::to_string(i));
            expected.push_back(kind + std::to_string(i) + " init");
        }
    expected.insert(expected.end(), {"transform", "transform init", "arm init"});
    EXPECT_THAT(log, ElementsAreArray(expected));

    log.clear();
    arm->triggerOnInit();
    // 1 arm + 1 data + 6 links + 6 joints + 1 transform = 15 names, with no init lines on the
    // second walk.
    EXPECT_EQ(log.size(), 15u);  // the manipulator, its data, six links, six joints, its transform
    EXPECT_EQ(std::count(log.begin(), log.end(), "arm init"), 0);
}

// The mesh is asked twice, as the Obj link's and as the rigid link's geometry; the rigid body
// then walks inertia and kinematics at each of its levels.
TEST_F(RoboticsClasses, AnObjLinkWalksItsGeometryTwiceAndItsBodyFieldsAtEveryLevel) {
    // The link's five object fields are set in reverse of the walk order, which shows the walk
    // does not follow the order of the writes.
    std::vector<std::string> log;
    auto link = visited<Robotics::Links::RigidObjLink>("link", log);
    link->setDynamic("kinematics", Any(visited<Physics3D::Bodies::RigidBodyKinematics>("kinematics", log)));
    link->setDynamic("inertia", Any(visited<Physics3D::Bodies::Inertia>("inertia", log)));
    link->setDynamic("end", Any(visited<Physics3D::Charges::MateConnector>("end", log)));
    link->setDynamic("start", Any(visited<Physics3D::Charges::MateConnector>("start", log)));
    link->setDynamic("contact_geometry", Any(visited<Physics3D::Charges::ObjGeometry>("mesh", log)));

    link->triggerOnInit();
    // The Obj level asks for the mesh first. The rigid-link level then asks for the mesh, start
    // and end, and gets the mesh again without an init. Inertia and kinematics initialise at the
    // first body level and are only asked for again at the two levels above it.
    EXPECT_THAT(log, ElementsAre("link", "mesh", "mesh init", "start", "start init", "end", "end init", "mesh",
                                 "inertia", "inertia init", "kinematics", "kinematics init", "kinematics", "inertia",
                                 "kinematics", "link init"));
}

// The six vectors and the inertia are set in reverse of the walk order.
TEST_F(RoboticsClasses, LinkDataWalksItsFieldsInDeclarationOrder) {
    std::vector<std::string> log;
    auto data = visited<Robotics::Links::LinkData>("data", log);
    const char* vectors[] = {"end_normal",   "end_main_axis",   "end_position",
                             "start_normal", "start_main_axis", "start_position"};
    // Each vector is logged under its own key name, so the expected log shows the walk order
    // directly.
    for (const char* key : vectors) data->setDynamic(key, Any(visited<Math::Vec3>(key, log)));
    data->setDynamic("inertia", Any(visited<Physics3D::Bodies::Inertia>("inertia", log)));

    data->triggerOnInit();
    // Inertia is asked for first, then the start vectors, then the end vectors, each initialising
    // the first time it is asked for.
    EXPECT_THAT(log, ElementsAre("data", "inertia", "inertia init", "start_position", "start_position init",
                                 "start_main_axis", "start_main_axis init", "start_normal", "start_normal init",
                                 "end_position", "end_position init", "end_main_axis", "end_main_axis init",
                                 "end_normal", "end_normal init", "data init"));
}

// List entries are never walked: neither a robot input's targets nor a joint's links.
TEST_F(RoboticsClasses, SignalsInitialiseTheirEndpointButEndpointsNotTheirLists) {
    // A signal walks its target endpoint, but the endpoint does not walk its own lists.
    std::vector<std::string> log;
    auto signal = visited<Robotics::Signals::RobotInputSignal>("signal", log);
    auto input = visited<Robotics::Signals::RobotInput>("input", log);
    input->setDynamic("angle_targets",
                      Any(std::vector<Any>{Any(visited<Physics3D::Signals::TorsionSpringAngleInput>("target", log))}));
    signal->setDynamic("target", Any(input));

    signal->triggerOnInit();
    // "target" is missing because angle_targets is a list, and lists are never walked.
    EXPECT_THAT(log, ElementsAre("signal", "input", "input init", "signal init"));
}

// ---- Registration ----

TEST_F(RoboticsClasses, RegistersEachFactoryWithItsMethodsRightAfterIt) {
    // Builds, from the table, the registration steps expected in the bundle's registration list.
    // Each factory comes first, followed by the method or static builder of that same class.
    std::vector<std::string> classes, expected;
    for (const ClassRow& row : roboticsClasses()) {
        classes.push_back(row.key);
        expected.push_back("factory " + row.key);
        if (row.key == kSignals + "RobotInput" || row.key == kSignals + "RobotOutput")
            expected.push_back("method " + row.key + " process");
        if (row.key == kSignals + "RobotInputSignal" || row.key == kSignals + "RobotOutputSignal")
            expected.push_back("static " + row.key + "::create");
    }
    // 22 factories, two process methods and two create builders make 26 steps.
    ASSERT_EQ(expected.size(), 26u);
    // readRegistrationList parses the list named by ROBOTICS_REGISTRATION_LIST. Both the step
    // order and the class order must match the table.
    const RegistrationList listed = readRegistrationList(ROBOTICS_REGISTRATION_LIST);
    EXPECT_EQ(listed.steps, expected);
    EXPECT_EQ(listed.classes, classes);
}

TEST_F(RoboticsClasses, RegistersTwoBuildersAndNothingOfOtherBundles) {
    // Among the candidate names, only the two signal create builders are registered for these
    // classes. Neither a static process nor a symmetric_tensor is registered.
    EXPECT_THAT(registeredStaticMethods(*context, roboticsClasses(), {"create", "process", "symmetric_tensor"}),
                ElementsAre(kSignals + "RobotInputSignal::create", kSignals + "RobotOutputSignal::create"));

    // A context with only this bundle's registration finds every Robotics class. Bases and field
    // classes of other bundles stay unknown, and so does their static builder, which returns
    // Undefined.
    auto alone = registeredContext({Robotics_register_factories});
    for (const ClassRow& row : roboticsClasses()) EXPECT_TRUE(alone->lookup(row.key).has_value()) << row.key;
    for (const char* key : {"Physics3D::System", "Physics3D::Interactions::Hinge", "DriveTrain::Shaft", "Math::Vec3",
                            "Physics::Signals::RealInputSignal"})
        EXPECT_FALSE(alone->lookup(key).has_value()) << key;
    EXPECT_TRUE(alone->callStaticMethod("Physics::Signals::RealInputSignal::create", {Any(1.0), Any()}).isUndefined());
}

TEST_F(RoboticsClasses, ASecondRegistrationChangesNothing) {
    // The helper checks that registering again keeps the factories. The extra call after it shows
    // that process also still works after a repeated registration.
    expectRepeatedRegistrationKeepsTheFactories(Robotics_register_factories, *context, roboticsClasses());
    Robotics_register_factories(context.get());
    auto input = make(kSignals + "RobotInput");
    input->setDynamic("torque_targets", Any(std::vector<Any>{Any(make("DriveTrain::TorqueMotorInput"))}));
    // The third list of the create call carries 4.0, and the signal targets the input. process
    // returns one entry for the single torque target, and that entry's value is 4.0.
    Any routed =
        input->callDynamic("process", {context->callStaticMethod(kSignals + "RobotInputSignal::create",
                                                                 {Any(std::vector<Any>{}), Any(std::vector<Any>{}),
                                                                  Any(std::vector<Any>{Any(4.0)}), Any(input)})});
    // There is exactly one routed entry, matching the one torque target. The check fails if a
    // repeated registration doubled the method.
    ASSERT_EQ(routed.asArray().size(), 1u);
    EXPECT_EQ(routed.asArray()[0].asObject()->getDynamic("value"), Any(4.0));
}

}  // namespace
