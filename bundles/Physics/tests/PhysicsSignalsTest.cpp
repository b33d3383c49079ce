// The signal builders, called natively and as static methods through the evaluator context.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kelvo.testing/BundleClassCheck.h"
#include "Math/Vec3.h"
#include "Physics/Signals/Input.h"
#include "Physics/Signals/RealInputSignal.h"
#include "Physics/Signals/Vec3OutputSignal.h"
#include "Math/MathRegistration.h"
#include "Physics/PhysicsRegistration.h"

namespace {

using namespace Kelvo::Testing;
using Kelvo::Core::EntryList;
using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::ThrowsMessage;

TEST(PhysicsSignals, ABuiltSignalStandsAlone) {
    // Called natively, with no context, and with a null target.
    auto signal = Physics::Signals::RealInputSignal::create(2.5, nullptr);
    EXPECT_EQ(signal->value(), 2.5);
    EXPECT_EQ(signal->target(), nullptr);
    EXPECT_EQ(signal->getName(), "");
    EXPECT_EQ(signal->getOwner(), nullptr);
    EntryList entries;
    signal->extractEntriesTo(entries);
    // The listing gives target before value, and the null target appears as an empty Any.
    EXPECT_THAT(entries, ElementsAre(Pair("target", Any()), Pair("value", Any(2.5))));
}

// One row per builder: the class, its endpoint field and class, and a value it takes.
struct Builder {
    // The class key whose "::create" static method is called.
    std::string signalClass;
    std::string endpointKey;
    std::string endpointClass;
    // value is what the call passes, and storedValue is what getDynamic returns afterwards. For
    // example, Any(3) comes back as Any(3.0).
    Any value;
    Any storedValue;
    const char* wrongValueMessage;  // for a String value
};

class PhysicsSignalBuilders : public ::testing::Test {
protected:
    std::shared_ptr<EvaluatorContext> context =
        registeredContext({Math_register_factories, Physics_register_factories});
    // One Vec3 per fixture acts as both value and storedValue for the vector builder, so the check
    // compares the same object.
    Any vector{make(*context, "Math::Vec3")};
    const std::vector<Builder> builders = {
        {"Physics::Signals::RealInputSignal", "target", "Physics::Signals::Input", Any(3), Any(3.0),
         "Any does not represent a Real"},
        {"Physics::Signals::RealOutputSignal", "source", "Physics::Signals::Output", Any(-1.5), Any(-1.5),
         "Any does not represent a Real"},
        {"Physics::Signals::Vec3OutputSignal", "source", "Physics::Signals::Output", vector, vector,
         "Any does not represent an Object"},
    };

    // Goes through the context by the name "<class>::create", not through the native function.
    Any build(const Builder& builder, std::vector<Any> args) const {
        return context->callStaticMethod(builder.signalClass + "::create", std::move(args));
    }
};

TEST_F(PhysicsSignalBuilders, BuildTheSignalFromTheValueAndTheEndpoint) {
    for (const Builder& builder : builders) {
        SCOPED_TRACE(builder.signalClass);
        Any endpoint(make(*context, builder.endpointClass));
        ObjectPtr signal = build(builder, {builder.value, endpoint}).asObject();
        // The last entry of the type list is the most derived class.
        EXPECT_EQ(signal->getTypeList().back(), builder.signalClass);
        EXPECT_EQ(signal->getDynamic("value"), builder.storedValue);
        EXPECT_EQ(signal->getDynamic(builder.endpointKey), endpoint);
        EXPECT_EQ(signal->getName(), "");
        EXPECT_EQ(signal->getOwner(), nullptr);
    }
}

TEST_F(PhysicsSignalBuilders, AnEndpointOfAnotherClassLeavesTheFieldEmpty) {
    for (const Builder& builder : builders) {
        SCOPED_TRACE(builder.signalClass);
        Any wrongEndpoint(make(*context, "Physics::Charges::Material"));
        // A Material endpoint of the wrong class is not an error. The endpoint field is left empty
        // while the value is still stored.
        ObjectPtr signal = build(builder, {builder.value, wrongEndpoint}).asObject();
        EXPECT_TRUE(signal->getDynamic(builder.endpointKey).isUndefined());
        EXPECT_EQ(signal->getDynamic("value"), builder.storedValue);
    }
}

TEST_F(PhysicsSignalBuilders, ConvertTheEndpointBeforeTheValueAndRefuseShortCalls) {
    for (const Builder& builder : builders) {
        SCOPED_TRACE(builder.signalClass);
        Any endpoint(make(*context, builder.endpointClass));
        EXPECT_THAT(
            [&] {
                // Both arguments are wrong, yet the message names an Object, so the second
                // argument, the endpoint, is converted before the value. An empty Any endpoint is
                // refused here, unlike the wrong-class endpoint above.
                build(builder, {Any("wrong"), Any()});
            },
            ThrowsMessage<std::runtime_error>("Any does not represent an Object"));
        EXPECT_THAT(
            [&] {
                // With a valid endpoint the value's own error surfaces: Real for the two real
                // builders, Object for the vector builder.
                build(builder, {Any("wrong"), endpoint});
            },
            ThrowsMessage<std::runtime_error>(builder.wrongValueMessage));
        EXPECT_THAT([&] { build(builder, {builder.value}); },
                    ThrowsMessage<std::runtime_error>(builder.signalClass + "::create expects 2 arguments, got 1"));
        // Arguments beyond the second are ignored rather than refused.
        EXPECT_NO_THROW(build(builder, {builder.value, endpoint, Any("ignored")}));
    }
}

TEST_F(PhysicsSignalBuilders, AVectorSignalSharesTheCallersVector) {
    Any endpoint(make(*context, "Physics::Signals::Output"));
    auto signal = std::dynamic_pointer_cast<Physics::Signals::Vec3OutputSignal>(
        context->callStaticMethod("Physics::Signals::Vec3OutputSignal::create", {vector, endpoint}).asObject());
    ASSERT_NE(signal, nullptr);
    // The vector is changed after the build, and the signal sees the change because it holds the
    // same object.
    vector.asObject()->setDynamic("x", Any(7.0));
    EXPECT_EQ(signal->value(), vector.asObject());
    EXPECT_EQ(signal->value()->x(), 7.0);

    // A vector of another class arrives empty, without an error.
    Any quat(make(*context, "Math::Quat"));
    // A Quat is an object but not a Vec3, so create succeeds with the value left undefined.
    auto empty = context->callStaticMethod("Physics::Signals::Vec3OutputSignal::create", {quat, endpoint}).asObject();
    EXPECT_TRUE(empty->getDynamic("value").isUndefined());
}

}  // namespace
