// A host program on the road of a robot model: it registers the bundles through the entry points
// that the debug Robotics module exports, evaluates a six-axis manipulator with the model
// evaluator that this module alone carries, and initialises it, which snaps the links into place.
// Everything of the model is read by name, so that it runs the module's own code.

#include <dlfcn.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "kelvo.testing/RoboticsChecks.h"
#include "kelvo.testing/SixAxisManipulatorModel.h"
#include "kelvo.error/ErrorReporter.h"
#include "kelvo.eval/Evaluator.h"

namespace {

using Kelvo::Core::ObjectPtr;

// The file that holds the code a call would run. Under the Itanium C++ ABI a pointer to a
// non-virtual member function begins with the function's address.
template <typename Method>
std::string fileOf(Method method) {
    void* address = nullptr;
    std::memcpy(&address, &method, sizeof address);
    Dl_info found{};
    return dladdr(address, &found) ? found.dli_fname : "";
}

ObjectPtr field(const ObjectPtr& object, const std::string& key) { return object->getDynamic(key).asObject(); }

double linkHeight(const ObjectPtr& arm, const std::string& link) {
    auto position = field(field(field(field(arm, link), "kinematics"), "local_transform"), "position");
    return position->getDynamic("z").asReal();
}

TEST(EvaluatorHost, TheModuleEvaluatesRegistersAndSnapsARobot) {
    // The evaluator the host runs is the module's (the host's link line offers a copy of its own),
    // found by the module's file name with its interpreter's suffix, which is its soname.
    EXPECT_THAT(fileOf(&Kelvo::Core::Evaluator::evalModel), ::testing::EndsWith("/" KELVO_FENVO_D_FILE));

    // Every bundle a robot model needs, registered through the module's entry points.
    auto context = Kelvo::Testing::roboticsContext();
    Kelvo::Testing::ModelBuilder builder{"arm.kv"};
    Kelvo::Testing::SixAxisManipulatorModel model{builder};
    auto errors = std::make_shared<Kelvo::ErrorReporter>();

    ObjectPtr arm = Kelvo::Core::Evaluator(context, errors).evalModel(model.arm);
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(errors->getErrorCount(), 0u);
    EXPECT_EQ(arm->getTypeList().back(), "Robotics::Robots::SixAxisSerialManipulator");
    EXPECT_EQ(field(arm, "link2")->getName(), "Arm.link2");
    // The robot input's "process", a method the module's Robotics entry point registered.
    const auto routed = arm->getDynamic("routed").asArray();
    ASSERT_EQ(routed.size(), 2u);
    EXPECT_EQ(routed[0].asObject()->getDynamic("value").asReal(), model.kCommandedAngles[0]);

    // The first hinge turns about z at the base: the second link's start snaps to the first's end.
    EXPECT_EQ(linkHeight(arm, "link2"), 0.0);
    arm->triggerOnInit();
    EXPECT_NEAR(linkHeight(arm, "link2"), model.kLinkLength, 1e-12);
}

}  // namespace
