// The method tables of a module start empty and only its registration entry point fills them.
// Its own executable: no other test may have registered the bundle before it runs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kelvo.testing/RoboticsChecks.h"
#include "Robotics/Signals/RobotInput.h"
#include "Robotics/Signals/RobotInputSignal.h"
#include "Robotics/Signals/RobotOutput.h"
#include "kelvo.testing/LogCapture.h"

namespace {

using namespace Kelvo::Testing;

TEST(RoboticsBeforeRegistration, ProcessIsFoundOnceAnyContextIsRegistered) {
    // Made before registration and without a factory: the tables belong to the module.
    auto input = std::make_shared<Robotics::Signals::RobotInput>();
    auto output = std::make_shared<Robotics::Signals::RobotOutput>();
    const Any signal(Robotics::Signals::RobotInputSignal::create({}, {}, {}, nullptr));
    {
        LogCapture capture;
        EXPECT_TRUE(input->callDynamic("process", {signal}).isUndefined());
        EXPECT_TRUE(output->callDynamic("process", {Any(output), Any(std::vector<Any>{})}).isUndefined());
        EXPECT_EQ(capture.text(),
                  "error process was not found and will return Any::Undefined\n"
                  "error process was not found and will return Any::Undefined\n");
    }

    auto context = std::make_shared<EvaluatorContext>();
    EXPECT_FALSE(context->lookup("Robotics::Signals::RobotInput").has_value());
    EXPECT_TRUE(context->callStaticMethod("Robotics::Signals::RobotInputSignal::create", {}).isUndefined());
    Robotics_register_factories(context.get());

    EXPECT_EQ(input->callDynamic("process", {signal}), Any(std::vector<Any>{}));
    EXPECT_TRUE(output->callDynamic("process", {Any(output), Any(std::vector<Any>{})}).isObject());
}

}  // namespace
