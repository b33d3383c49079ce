// The snapper's reading of what an object is (snapKindsOf), against checked casts: for an object of
// every class that the bundles register, made by its registered factory, and for classes a host
// derives from them, of single inheritance and of other shapes, or with a list of class names
// that lies.

#include "Physics3D/SnapKinds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kelvo.eval/EvaluatorContext.h"

#include "Math/MathRegistration.h"
#include "Physics/PhysicsRegistration.h"
#include "Physics3D/Physics3DRegistration.h"
#include "Physics1D/Physics1DRegistration.h"
#include "DriveTrain/DriveTrainRegistration.h"
#include "Robotics/RoboticsRegistration.h"
#include "Simulation/SimulationRegistration.h"

// Beside each bundle's registration list, from the class generator.
#include "MathRegisteredNames.h"
#include "PhysicsRegisteredNames.h"
#include "Physics3DRegisteredNames.h"
#include "Physics1DRegisteredNames.h"
#include "DriveTrainRegisteredNames.h"
#include "RoboticsRegisteredNames.h"
#include "SimulationRegisteredNames.h"

#include "DriveTrain/HingeActuator.h"
#include "Physics3D/Bodies/Body.h"
#include "Physics3D/Bodies/Kinematics.h"
#include "Physics3D/Bodies/RigidBody.h"
#include "Physics3D/Interactions/Cylindrical.h"
#include "Physics3D/Interactions/Hinge.h"
#include "Physics3D/Interactions/Mate.h"
#include "Physics3D/Interactions/Prismatic.h"
#include "Physics3D/System.h"
#include "Robotics/Joints/HingeJoint.h"
#include "Robotics/Links/RigidLink.h"
#include "kelvo.testing/SnapModels.h"

namespace Physics3D {
namespace {

using Kelvo::Core::Object;
using Kelvo::Core::ObjectPtr;

// What checked casts say the object is, each kind asked on its own.
unsigned kindsByCheckedCasts(const Object& object) {
    using namespace Interactions;
    unsigned kinds = 0;
    if (dynamic_cast<const Mate*>(&object)) kinds |= kMate;
    if (dynamic_cast<const System*>(&object)) kinds |= kSystem;
    if (dynamic_cast<const Bodies::Body*>(&object)) kinds |= kBody;
    if (dynamic_cast<const Bodies::Kinematics*>(&object)) kinds |= kKinematics;
    if (dynamic_cast<const Hinge*>(&object)) kinds |= kHinge;
    if (dynamic_cast<const Prismatic*>(&object)) kinds |= kPrismatic;
    if (dynamic_cast<const Cylindrical*>(&object)) kinds |= kCylindrical;
    return kinds;
}

const std::pair<unsigned, const char*> kKindNames[] = {
    {kMate, "mate"},
    {kSystem, "system"},
    {kBody, "body"},
    {kKinematics, "kinematics"},
    {kHinge, "hinge"},
    {kPrismatic, "prismatic"},
    {kCylindrical, "cylindrical"},
};

std::string kindNames(unsigned kinds) {
    std::string names;
    for (const auto& [kind, name] : kKindNames)
        if (kinds & kind) names += (names.empty() ? "" : "|") + std::string(name);
    return names.empty() ? "none" : names;
}

// The factory keys of every bundle, joined from the names the class generator lists.
template <typename... Bundle>
std::vector<std::string> factoryKeysOf() {
    std::vector<std::string> keys;
    (keys.insert(keys.end(), Bundle::factories.begin(), Bundle::factories.end()), ...);
    return keys;
}

TEST(SnapKinds, EveryRegisteredClassIsWhatCheckedCastsSayItIs) {
    namespace Registered = Kelvo::Registered;
    const std::vector<std::string> keys =
        factoryKeysOf<Registered::Math, Registered::Physics, Registered::Physics3D, Registered::Physics1D,
                      Registered::DriveTrain, Registered::Robotics, Registered::Simulation>();
    Kelvo::Core::EvaluatorContext context;
    for (auto registerBundle : {Math_register_factories, Physics_register_factories, Physics3D_register_factories,
                                Physics1D_register_factories, DriveTrain_register_factories,
                                Robotics_register_factories, Simulation_register_factories})
        registerBundle(&context);

    unsigned kindsMet = 0;
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        const auto factory = context.lookup(key);
        ASSERT_TRUE(factory);
        const ObjectPtr object = (*factory)();
        ASSERT_TRUE(object);
        const unsigned expected = kindsByCheckedCasts(*object);
        EXPECT_EQ(kindNames(snapKindsOf(*object)), kindNames(expected));
        kindsMet |= expected;
    }
    // Among them stands a class of every kind, so that each kind's reading is checked.
    EXPECT_EQ(kindNames(kindsMet), "mate|system|body|kinematics|hinge|prismatic|cylindrical");
}

// Classes the bundles do not register, as a host may write them.
struct SecondBase {
    virtual ~SecondBase() = default;
};
struct HostHinge : Interactions::Hinge {};
struct HostActuator : DriveTrain::HingeActuator {};
struct HostLink : Robotics::Links::RigidLink {};
struct HostJoint : Robotics::Joints::HingeJoint {};
struct HostObject : Object {};
struct BodyWithASecondBase : Bodies::RigidBody, SecondBase {};
struct PrismaticAfterASecondBase : SecondBase, Interactions::Prismatic {};
struct VirtuallyCylindrical : virtual Interactions::Cylindrical {};

TEST(SnapKinds, HostClassesAreWhatCheckedCastsSayTheyAre) {
    std::vector<std::pair<std::string, ObjectPtr>> cases = {
        {"a host's hinge", std::make_shared<HostHinge>()},
        {"a host's hinge actuator", std::make_shared<HostActuator>()},
        {"a host's link", std::make_shared<HostLink>()},
        {"a host's joint", std::make_shared<HostJoint>()},
        {"a host's plain object", std::make_shared<HostObject>()},
        {"a body with a second base", std::make_shared<BodyWithASecondBase>()},
        {"a prismatic after a second base", std::make_shared<PrismaticAfterASecondBase>()},
        {"a cylindrical as a virtual base", std::make_shared<VirtuallyCylindrical>()},
    };
    for (int lie = 0; lie < Kelvo::Testing::kLyingObjects; ++lie)
        cases.emplace_back("lying object " + std::to_string(lie), Kelvo::Testing::lyingObject(lie));
    for (const auto& [name, object] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(kindNames(snapKindsOf(*object)), kindNames(kindsByCheckedCasts(*object)));
    }
}

}  // namespace
}  // namespace Physics3D
