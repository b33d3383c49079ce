/*
 * Tests the registry of an EvaluatorContext: factories are looked up by exact name, and static
 * methods, binary operators and unary operators are called by key. Each test builds a fresh
 * context, registers the plain functions defined at the top, and checks lookups and calls against
 * them. An unknown key yields no factory and Undefined call results.
 */
#include "kelvo.eval/EvaluatorContext.h"

#include <gtest/gtest.h>

#include "kelvo.runtime/Object.h"

namespace Kelvo::Core {
namespace {

ObjectPtr makeFirst() { return std::make_shared<Object>("first"); }
ObjectPtr makeSecond() { return std::make_shared<Object>("second"); }
Any joinArguments(std::vector<Any> args) { return Any(std::move(args)); }
Any leftThenRight(Any lhs, Any rhs) { return Any(std::vector<Any>{lhs, rhs}); }
Any negate(Any operand) { return Any(-operand.asReal()); }
// Converts its first argument with asReal; ExceptionsOfRegisteredFunctionsPassThrough gives it
// text and expects std::runtime_error to leave callStaticMethod rather than an Undefined result.
Any throwing(std::vector<Any> args) { return Any(args.at(0).asReal()); }

TEST(EvaluatorContext, ANewContextFindsNothing) {
    EvaluatorContext context;
    EXPECT_FALSE(context.lookup("Math::Vec3").has_value());
    EXPECT_TRUE(context.callStaticMethod("Math::Vec3::fromXYZ", {}).isUndefined());
    EXPECT_TRUE(context.callBinaryOperator("Math::operator_+::Math.Vec3::Math.Vec3", Any(1), Any(2)).isUndefined());
    EXPECT_TRUE(context.callUnaryOperator("Math::operator_-::Math.Vec3", Any(1)).isUndefined());
}

TEST(EvaluatorContext, LaterRegistrationsReplaceEarlierOnes) {
    EvaluatorContext context;
    context.registerFactory("Math::Vec3", makeFirst);
    context.registerFactory("Math::Vec3", makeSecond);
    ASSERT_TRUE(context.lookup("Math::Vec3").has_value());
    // The found factory is called, and the name of the object it makes tells the two registrations
    // apart.
    EXPECT_EQ((*context.lookup("Math::Vec3"))()->getName(), "second");
    // The same words with "." instead of "::" form a different key.
    EXPECT_FALSE(context.lookup("Math.Vec3").has_value());  // keys are exact
}

TEST(EvaluatorContext, CallsPassArgumentsInOrder) {
    EvaluatorContext context;
    context.registerStaticMethod("S::join", joinArguments);
    context.registerBinaryOperatorMethod("Math::operator_+::Math.Vec3::Math.Vec3", leftThenRight);
    context.registerUnaryOperatorMethod("Math::operator_-::Math.Vec3", negate);

    // Arguments arrive in the order given: the result lists 1 before "b".
    EXPECT_EQ(context.callStaticMethod("S::join", {Any(1), Any("b")}), Any(std::vector<Any>{1, "b"}));
    EXPECT_EQ(context.callBinaryOperator("Math::operator_+::Math.Vec3::Math.Vec3", Any("a"), Any("b")),
              Any(std::vector<Any>{"a", "b"}));
    EXPECT_EQ(context.callUnaryOperator("Math::operator_-::Math.Vec3", Any(2.0)), Any(-2.0));
}

TEST(EvaluatorContext, ExceptionsOfRegisteredFunctionsPassThrough) {
    EvaluatorContext context;
    context.registerStaticMethod("S::real", throwing);
    EXPECT_THROW(context.callStaticMethod("S::real", {Any("text")}), std::runtime_error);
}

}  // namespace
}  // namespace Kelvo::Core
