// Factories, adapters, operators and the registration entry point, checked on the sample bundle.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Sample/Node.h"
#include "Sample/Point.h"
#include "Sample/Tree/Seed.h"
#include "kelvo.eval/EvaluatorContext.h"

#include "Sample/SampleRegistration.h"
#include "SampleRegisteredNames.h"
#include "kelvo.testing/LogCapture.h"
// An instance adapter, declared here to call it with a wrong receiver.
Kelvo::Core::Any Sample_Point_wrapper_norm(Kelvo::Core::Object* self, std::vector<Kelvo::Core::Any> args);

namespace {

using Kelvo::Core::Any;
using Kelvo::Core::EvaluatorContext;
using ::testing::ThrowsMessage;

Any point(double x, double y) { return Any(Sample::Point::make(x, y)); }

std::pair<double, double> xy(const Any& value) {
    auto p = std::dynamic_pointer_cast<Sample::Point>(value.asObject());
    return {p->x(), p->y()};
}

// Registration fills the process-wide method tables, so one fixture registers for all.
class Registered : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Sample_register_factories(&context()); }
    static EvaluatorContext& context() {
        static EvaluatorContext instance;
        return instance;
    }
};

TEST_F(Registered, FactoriesMakeBareInstancesOfTheirClass) {
    for (const char* key : {"Sample::Point", "Sample::Node", "Sample::Tree::Branch", "Sample::Tree::Leaf",
                            "Sample::Tree::Bud", "Sample::Tree::Seed"}) {
        auto factory = context().lookup(key);
        ASSERT_TRUE(factory.has_value()) << key;
        auto object = (*factory)();
        EXPECT_EQ(object->getTypeList().back(), key);
        EXPECT_EQ(object->getName(), "");
        EXPECT_EQ(object->getOwner(), nullptr);
    }
}

TEST_F(Registered, StaticMethodsConvertTheirArguments) {
    EXPECT_EQ(xy(context().callStaticMethod("Sample::Point::make", {Any(1), Any(2.5)})), std::make_pair(1.0, 2.5));
    EXPECT_EQ(
        xy(context().callStaticMethod("Sample::Point::centroid", {Any(std::vector<Any>{point(0, 0), point(2, 4)})})),
        std::make_pair(1.0, 2.0));
    EXPECT_EQ(context().callStaticMethod("Sample::Point::spread", {Any(std::vector<Any>{3, 1.5, 2})}), Any(1.5));
    // Natives without an adapter are not registered.
    EXPECT_TRUE(context().callStaticMethod("Sample::Point::origin", {}).isUndefined());
}

TEST_F(Registered, AdaptersRefuseShortArgumentLists) {
    EXPECT_THAT([] { context().callStaticMethod("Sample::Point::make", {Any(1)}); },
                ThrowsMessage<std::runtime_error>("Sample::Point::make expects 2 arguments, got 1"));
    EXPECT_THAT([] { context().callStaticMethod("Sample::Point::spread", {}); },
                ThrowsMessage<std::runtime_error>("Sample::Point::spread expects 1 argument, got 0"));
    auto p = Sample::Point::make(1, 1);
    EXPECT_THAT([&] { p->callDynamic("shifted", {Any(1)}); },
                ThrowsMessage<std::runtime_error>("Sample::Point::shifted expects 2 arguments, got 1"));
    // Extra arguments are ignored.
    EXPECT_EQ(xy(context().callStaticMethod("Sample::Point::make", {Any(1), Any(2), Any("extra")})),
              std::make_pair(1.0, 2.0));
}

TEST_F(Registered, ArgumentsMarkedLastFirstAreConvertedFromTheLast) {
    // Both arguments are wrong; the error reported is the one of the argument converted first.
    EXPECT_THAT(
        [] {
            context().callStaticMethod("Sample::Point::between", {Any(1.0), Any("x")});
        },
        ThrowsMessage<std::runtime_error>("Any does not represent an Object"));
    EXPECT_THAT(
        [] {
            context().callStaticMethod("Sample::Point::make", {Any("x"), Any()});
        },
        ThrowsMessage<std::runtime_error>("Any does not represent a Real"));
    EXPECT_EQ(xy(context().callStaticMethod("Sample::Point::between", {point(0, 0), point(2, 2)})),
              std::make_pair(1.0, 1.0));
}

TEST_F(Registered, InstanceMethodsAreCalledByNameThroughTheirClassTable) {
    auto p = Sample::Point::make(3, 4);
    EXPECT_EQ(p->callDynamic("norm", {}), Any(5.0));
    EXPECT_EQ(xy(p->callDynamic("shifted", {Any(1), Any(-1)})), std::make_pair(4.0, 3.0));
    // Tables are per class: a Node has no "norm", and a static is not an instance method.
    EXPECT_TRUE(Sample::Node().callDynamic("norm", {}).isUndefined());
    EXPECT_TRUE(p->callDynamic("make", {Any(1), Any(2)}).isUndefined());
}

TEST_F(Registered, InstanceAdaptersCheckTheirReceiver) {
    Sample::Node node;
    EXPECT_THAT([&] { Sample_Point_wrapper_norm(&node, {}); },
                ThrowsMessage<std::runtime_error>("Sample::Point::norm must be called on a Sample::Point"));
    EXPECT_THAT([] { Sample_Point_wrapper_norm(nullptr, {}); },
                ThrowsMessage<std::runtime_error>("Sample::Point::norm must be called on a Sample::Point"));
}

TEST_F(Registered, OperatorsUseTheirKeysAndOperandOrder) {
    EXPECT_EQ(
        xy(context().callBinaryOperator("Sample::operator_+::Sample.Point::Sample.Point", point(1, 2), point(3, 5))),
        std::make_pair(4.0, 7.0));
    EXPECT_EQ(xy(context().callBinaryOperator("Sample::operator_*::Real::Sample.Point", Any(2), point(1, 3))),
              std::make_pair(2.0, 6.0));
    EXPECT_EQ(xy(context().callUnaryOperator("Sample::operator_-::Sample.Point", point(1, -2))),
              std::make_pair(-1.0, 2.0));
    EXPECT_THAT(
        [] { context().callBinaryOperator("Sample::operator_+::Sample.Point::Sample.Point", Any(1.0), Any("s")); },
        ThrowsMessage<std::runtime_error>("Any does not represent an Object"));
    // An operand of another class reaches the native operator as an empty pointer, which refuses it.
    EXPECT_THAT(
        [] { context().callUnaryOperator("Sample::operator_-::Sample.Point", Any(std::make_shared<Sample::Node>())); },
        ThrowsMessage<std::runtime_error>("Sample::Point operand is empty"));
}

// The arrays of names that programs call a registered context by (the fuzz targets) name what the
// entry point registers: a name that reaches nothing answers Undefined without a word, while a
// registered function refuses missing arguments or answers.
TEST_F(Registered, RegisteredNamesReachWhatRegistrationRegistered) {
    using Names = Kelvo::Registered::Sample;
    auto reaches = [](auto call) {
        try {
            return !call().isUndefined();
        } catch (const std::runtime_error&) {
            return true;
        }
    };
    for (const char* key : Names::factories) EXPECT_TRUE(context().lookup(key).has_value()) << key;
    for (const char* key : Names::staticMethods)
        EXPECT_TRUE(reaches([&] { return context().callStaticMethod(key, {}); })) << key;
    for (const char* key : Names::operators)
        EXPECT_TRUE(reaches([&] { return context().callBinaryOperator(key, Any(), Any()); }) ||
                    reaches([&] { return context().callUnaryOperator(key, Any()); }))
            << key;
    for (const char* name : Names::methods) {
        Kelvo::Testing::LogCapture capture;
        bool answered = false;
        for (const char* key : Names::factories)
            answered |= reaches([&] { return (*context().lookup(key))()->callDynamic(name, {}); });
        EXPECT_TRUE(answered) << name << ": " << capture.text();
    }
}

TEST_F(Registered, RegisteringAgainChangesNothing) {
    EvaluatorContext second;
    Sample_register_factories(&second);
    Sample_register_factories(&second);
    Sample_register_factories(nullptr);  // ignored
    EXPECT_TRUE(second.lookup("Sample::Tree::Seed").has_value());
    EXPECT_EQ(Sample::Point::make(3, 4)->callDynamic("norm", {}), Any(5.0));
}

}  // namespace
