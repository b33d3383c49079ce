// Quaternion algebra: builders, rotation, products, degenerate input and empty operands.

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Math/Operators.h"
#include "MathTesting.h"

namespace {

using namespace MathTesting;
using ::testing::ThrowsMessage;
using QuatPtr = std::shared_ptr<Math::Quat>;
using Vec3Ptr = std::shared_ptr<Math::Vec3>;

// Positive infinity, expected in every component when a quaternion is divided by zero.
const double inf = std::numeric_limits<double>::infinity();

// Expected values are in x, y, z, w order. A turn by angle a about a unit axis gives sin(a/2)
// times the axis, then cos(a/2). So pi/2 about (0, 0, 2), normalised to (0, 0, 1), gives (0, 0,
// sin(pi/4), cos(pi/4)).
TEST(Quat, AngleAxisNormalisesTheAxisAndAbsorbsDegenerateOnes) {
    EXPECT_TRUE(sameValues(values(Math::Quat::angleAxis(M_PI / 2, vec(0, 0, 2))),
                           {0, 0, std::sin(M_PI / 4), std::cos(M_PI / 4)}));
    // Both the zero axis and the 1e-17 axis are shorter than the threshold, so each yields the
    // identity rotation (0, 0, 0, 1).
    EXPECT_TRUE(sameValues(values(Math::Quat::angleAxis(1, vec(0, 0, 0))), {0, 0, 0, 1}));
    EXPECT_TRUE(sameValues(values(Math::Quat::angleAxis(1, vec(1e-17, 0, 0))), {0, 0, 0, 1}));
    // The threshold is 2^-52, absolute and strict.
    double threshold = std::ldexp(1.0, -52);
    // One step below 2^-52 still gives the identity. At exactly 2^-52 the axis normalises to (1,
    // 0, 0), and angle 1 gives sin(0.5) and cos(0.5).
    EXPECT_TRUE(sameValues(values(Math::Quat::angleAxis(1, vec(std::nextafter(threshold, 0.0), 0, 0))), {0, 0, 0, 1}));
    EXPECT_TRUE(
        sameValues(values(Math::Quat::angleAxis(1, vec(threshold, 0, 0))), {std::sin(0.5), 0, 0, std::cos(0.5)}));
    // A NaN length is no degenerate axis: it flows through.
    auto nanAxis = values(Math::Quat::angleAxis(1, vec(NAN, 0, 0)));
    // Only the x component is checked for NaN.
    EXPECT_TRUE(std::isnan(nanAxis[0]));
}

// Rotating X by a quarter turn about Z must land on Y. A non-unit quaternion is applied as it
// stands, without being divided by its squared norm.
TEST(Quat, RotateTurnsByTheRightHandRuleWithoutNormalising) {
    auto quarterTurn = Math::Quat::angleAxis(M_PI / 2, Math::Vec3::Z_AXIS());
    // nearValues is used because sin and cos of pi/4 are not exact in binary.
    EXPECT_TRUE(nearValues(values(quarterTurn->rotate(vec(1, 0, 0))), {0, 1, 0}));
    auto v = vec(1, -2, 3);
    // The identity rotation still returns a new vector object, which the pointer inequality
    // checks, holding the same values.
    auto same = quat(0, 0, 0, 1)->rotate(v);
    EXPECT_NE(same, v);
    EXPECT_TRUE(sameValues(values(same), {1, -2, 3}));
    // The squared norm of (0, 0, 0, 2) is 4, so the result is 4 * (1, -2, 3) = (4, -8, 12).
    EXPECT_TRUE(sameValues(values(quat(0, 0, 0, 2)->rotate(v)), {4, -8, 12}));
}

// The unit x quaternion times the unit y quaternion gives minus the unit z. This is the reverse of
// Hamilton's i * j = k, because the left operand is applied first.
TEST(Quat, ProductAppliesTheLeftOperandFirst) {
    EXPECT_TRUE(sameValues(values(quat(1, 0, 0, 0) * quat(0, 1, 0, 0)), {0, 0, -1, 0}));
    EXPECT_TRUE(sameValues(values(quat(0, 1, 0, 0) * quat(1, 0, 0, 0)), {0, 0, 1, 0}));

    auto a = Math::Quat::angleAxis(0.7, vec(1, 2, 3));
    auto b = Math::Quat::angleAxis(-1.9, vec(-2, 0.5, 1));
    auto v = vec(0.3, -1.2, 2.5);
    // Rotating by a * b must match rotating by a and then rotating the result by b.
    EXPECT_TRUE(nearValues(values((a * b)->rotate(v)), values(b->rotate(a->rotate(v)))));
    EXPECT_TRUE(nearValues(values(a / a), {0, 0, 0, 1}));
    // The quotient is the product with the inverse.
    EXPECT_TRUE(sameValues(values(a / b), values(a * b->inverse())));
}

// Each case names the two directions and the exact quaternion that fromTo must return.
TEST(Quat, FromToTurnsOneDirectionOntoTheOther) {
    struct Case {
        const char* name;
        Vec3Ptr from, to;
        Values expected;
    };
    // A zero 'from' gives the all-zero quaternion. A zero 'to' gives the same half turn about -y
    // as the opposite-direction case.
    const Case cases[] = {
        {"same direction", vec(1, 0, 0), vec(2, 0, 0), {0, 0, 0, 1}},
        {"opposite: half turn", vec(1, 0, 0), vec(-1, 0, 0), {0, -1, 0, 0}},
        {"quarter turn", vec(1, 0, 0), vec(0, 1, 0), values(Math::Quat::angleAxis(M_PI / 2, vec(0, 0, 1)))},
        {"from zero", vec(0, 0, 0), vec(1, 2, 3), {0, 0, 0, 0}},
        {"to zero", vec(1, 0, 0), vec(0, 0, 0), {0, -1, 0, 0}},
    };
    // sameValues compares exactly, so these expected results must hold bit for bit.
    for (const Case& c : cases) EXPECT_TRUE(sameValues(values(Math::Quat::fromTo(c.from, c.to)), c.expected)) << c.name;

    // The parallel test is absolute: a cross product of length 1e-18 with a zero dot product
    // gives the half turn, not a quarter turn; its y is one rounding step from -1.
    auto tiny = values(Math::Quat::fromTo(vec(1e-9, 0, 0), vec(0, 1e-9, 0)));
    // x, z and w must be exactly zero, as in the half-turn case.
    EXPECT_TRUE(sameValues({tiny[0], tiny[2], tiny[3]}, {0, 0, 0}));
    // Either neighbour of -1 is accepted, so the check holds whichever way the rounding went.
    EXPECT_TRUE(tiny[1] == std::nextafter(-1.0, 0.0) || tiny[1] == std::nextafter(-1.0, -2.0)) << tiny[1];

    auto general = Math::Quat::fromTo(vec(1, 2, 3), vec(-3, 0.5, 2));
    // The two lengths differ (squared 14 and 13.25), so both sides are normalised and only the
    // directions are compared.
    EXPECT_TRUE(nearValues(values(general->rotate(vec(1, 2, 3))->normal()), values(vec(-3, 0.5, 2)->normal())));
}

// normal returns its argument when it cannot scale it, and a new object otherwise. inverse and
// conj negate the vector part.
TEST(Quat, NormalConjugateAndInverse) {
    auto zero = quat(0, 0, 0, 0);
    EXPECT_EQ(Math::Quat::normal(zero), zero);  // the argument itself
    auto notANumber = quat(NAN, 0, 0, 1);
    // A NaN component is likewise returned as the same object, not a copy.
    EXPECT_EQ(Math::Quat::normal(notANumber), notANumber);
    auto scaled = quat(0, 0, 0, 2);
    auto unit = Math::Quat::normal(scaled);
    // A quaternion that can be scaled gives a distinct object, and the input keeps its value.
    EXPECT_NE(unit, scaled);
    EXPECT_TRUE(sameValues(values(unit), {0, 0, 0, 1}));

    // The inverse is the conjugate over the squared norm. (-0, -0, -0, 2) / 4 gives w = 0.5, and
    // the zeros keep their negative sign.
    EXPECT_TRUE(sameValues(values(quat(0, 0, 0, 2)->inverse()), {-0.0, -0.0, -0.0, 0.5}));
    // The squared norm of the zero quaternion is 0, so every component becomes 0/0 = NaN.
    EXPECT_TRUE(sameValues(values(zero->inverse()), {NAN, NAN, NAN, NAN}));
    EXPECT_TRUE(sameValues(values(quat(1, 2, 3, 4)->conj()), {-1, -2, -3, 4}));
    // Negating the zero vector part gives -0.0, while w stays +0.
    EXPECT_TRUE(sameValues(values(quat(0, 0, 0, 0)->conj()), {-0.0, -0.0, -0.0, 0}));
}

// Scalar and quaternion operators act on each component separately, and each builds a new
// quaternion.
TEST(Quat, ComponentWiseOperators) {
    auto q = quat(1, 2, 3, 4);
    auto r = quat(0.5, -1, 2, 8);
    struct Case {
        const char* name;
        QuatPtr result;
        Values expected;
    };
    // clang-format off
    const Case cases[] = {
        {"q * 2",         q * 2.0, {2, 4, 6, 8}},
        {"2 * q",         2.0 * q, {2, 4, 6, 8}},
        {"q / 4",         q / 4.0, {0.25, 0.5, 0.75, 1}},
        {"q / 3 divides", q / 3.0, {1.0 / 3, 2.0 / 3, 1, 4.0 / 3}},
        {"q / 0",         q / 0.0, {inf, inf, inf, inf}},
        {"q + r",         q + r,   {1.5, 1, 5, 12}},
        {"q - r",         q - r,   {0.5, 3, 1, -4}},
        {"-q",            -q,      {-1, -2, -3, -4}},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_TRUE(sameValues(values(c.result), c.expected)) << c.name;
    // After every operator above has run, neither operand has changed.
    EXPECT_TRUE(sameValues(values(q), {1, 2, 3, 4}));
    EXPECT_TRUE(sameValues(values(r), {0.5, -1, 2, 8}));
}

// Each empty shared pointer must raise a runtime_error naming the function and the operand. For
// empty / empty, the left operand is reported.
TEST(Quat, EmptyOperandsAreRefusedByName) {
    QuatPtr q = quat(0, 0, 0, 1);
    QuatPtr empty;
    Vec3Ptr noVector;
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { Math::Quat::angleAxis(1, noVector); }, "Math::Quat::angleAxis: axis is empty"},
        {[&] { Math::Quat::fromTo(noVector, vec(1, 0, 0)); }, "Math::Quat::fromTo: from is empty"},
        {[&] { Math::Quat::fromTo(vec(1, 0, 0), noVector); }, "Math::Quat::fromTo: to is empty"},
        {[&] { Math::Quat::normal(empty); }, "Math::Quat::normal: q is empty"},
        {[&] { q->rotate(noVector); }, "Math::Quat::rotate: v is empty"},
        {[&] { (void)(empty * 2.0); }, "Math::Quat::operator*: lhs is empty"},
        {[&] { (void)(2.0 * empty); }, "Math::Quat::operator*: rhs is empty"},
        {[&] { (void)(q * empty); }, "Math::Quat::operator*: rhs is empty"},
        {[&] { (void)(empty / 2.0); }, "Math::Quat::operator/: lhs is empty"},
        {[&] { (void)(empty / empty); }, "Math::Quat::operator/: lhs is empty"},
        {[&] { (void)(q + empty); }, "Math::Quat::operator+: rhs is empty"},
        {[&] { (void)(empty - q); }, "Math::Quat::operator-: lhs is empty"},
        {[&] { (void)(-empty); }, "Math::Quat::operator-: operand is empty"},
    };
    // The message must match the expected text exactly.
    for (const Case& c : cases) EXPECT_THAT(c.call, ThrowsMessage<std::runtime_error>(c.message));
}

}  // namespace
