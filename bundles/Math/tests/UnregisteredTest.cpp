// A program that never calls Math_register_factories: the Math method tables stay empty.

#include <gtest/gtest.h>

#include "MathTesting.h"

namespace {

using namespace MathTesting;

TEST(MathBeforeRegistration, InstanceMethodsAreNotFound) {
    LogCapture log;
    auto v = vec(3, 4, 0);
    EXPECT_TRUE(v->callDynamic("length", {}).isUndefined());
    EXPECT_EQ(log.text(), "error length was not found and will return Any::Undefined\n");
    // The algebra itself needs no registration.
    EXPECT_EQ(v->length(), 5.0);
}

}  // namespace
