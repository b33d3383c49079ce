// Vector algebra: exact results, degenerate input, operand safety and empty operands.

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Math/Operators.h"
#include "MathTesting.h"

namespace {

using namespace MathTesting;
using ::testing::ThrowsMessage;
using Vec3Ptr = std::shared_ptr<Math::Vec3>;

// Positive infinity, used for length and division by zero.
const double inf = std::numeric_limits<double>::infinity();

// Each builder returns a fresh vector with no name, no owner and only x, y, z entries.
TEST(Vec3, BuildersMakeANewBareVectorAtEveryCall) {
    EXPECT_TRUE(sameValues(values(vec(1, 2.5, -3)), {1, 2.5, -3}));
    EXPECT_TRUE(sameValues(values(Math::Vec3::X_AXIS()), {1, 0, 0}));
    EXPECT_TRUE(sameValues(values(Math::Vec3::Y_AXIS()), {0, 1, 0}));
    EXPECT_TRUE(sameValues(values(Math::Vec3::Z_AXIS()), {0, 0, 1}));
    // Two calls to the same axis builder give distinct objects.
    EXPECT_NE(Math::Vec3::Y_AXIS(), Math::Vec3::Y_AXIS());

    auto v = vec(1, 2, 3);
    EXPECT_EQ(v->getName(), "");
    EXPECT_EQ(v->getOwner(), nullptr);
    Kelvo::Core::EntryList entries;
    v->extractEntriesTo(entries);
    // extractEntriesTo appends one entry per component.
    EXPECT_EQ(entries.size(), 3u);  // x, y, z and no extra values
}

// length is the Euclidean norm: (3, 4, 0) gives 5, and an infinite component gives inf.
TEST(Vec3, LengthAndNormal) {
    EXPECT_EQ(vec(3, 4, 0)->length(), 5.0);
    EXPECT_EQ(vec(0, 0, 0)->length(), 0.0);
    EXPECT_EQ(vec(inf, 0, 1)->length(), inf);

    struct Case {
        Values input, normal;
    };
    // Each case gives the input and the exact normal expected. A zero or underflowing squared
    // length leaves the vector's values as they are.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{1e-200, 0, 0}, {1e-200, 0, 0}},  // the squared length underflows to 0
        // Multiplied by the rounded 1/5: one unit in the last place above 0.6.
        {{3, 0, 4}, {std::nextafter(0.6, 1.0), 0, 0.8}},
        {{0, -2, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        auto v = vec(c.input[0], c.input[1], c.input[2]);
        auto normal = v->normal();
        // normal returns a new object even when the values do not change.
        EXPECT_NE(normal, v);
        EXPECT_TRUE(sameValues(values(normal), c.normal)) << show(c.input);
    }
}

// Cross of (1, 2, 3) and (4, 5, 6) is (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3). The dot
// product is 4 + 10 + 18 = 32.
TEST(Vec3, DotAndCrossFollowTheirOrderOfOperations) {
    EXPECT_TRUE(sameValues(values(Math::Vec3::X_AXIS()->cross(Math::Vec3::Y_AXIS())), {0, 0, 1}));
    EXPECT_TRUE(sameValues(values(Math::Vec3::Y_AXIS()->cross(Math::Vec3::X_AXIS())), {0, 0, -1}));
    EXPECT_TRUE(sameValues(values(vec(1, 2, 3)->cross(vec(4, 5, 6))), {-3, 6, -3}));
    EXPECT_EQ(vec(1, 2, 3)->dot(vec(4, 5, 6)), 32.0);
    // (1 + 1e16) rounds to 1e16 first, so the left-to-right sum is 0 (right to left it would be 1).
    EXPECT_EQ(vec(1, 1e16, -1e16)->dot(vec(1, 1, 1)), 0.0);
    // Products round by themselves: (1 + e)(1 - e) = 1 - 2^-60 rounds to 1, so these come out 0;
    // a fused multiply-add would keep -2^-60.
    double e = std::ldexp(1.0, -30);
    EXPECT_TRUE(sameValues({vec(1 + e, 1, 0)->dot(vec(1 - e, -1, 0))}, {0}));
    // The x component of this cross is (1 + e)(1 - e) - 1 * 1, which rounds to 0 in the same way
    // as the dot product above.
    EXPECT_TRUE(sameValues(values(vec(0, 1 + e, 1)->cross(vec(0, 1, 1 - e))), {0, 0, 0}));
}

// Each case gives the axis to cross with. On a tie the later axis wins: (1, 0, 0) uses Z, (0, 0,
// 1) uses Y and (1, 1, 1) uses Z.
TEST(Vec3, OrthogonalUnitVectorCrossesWithTheAxisOfTheSmallestComponent) {
    struct Case {
        Values input;
        Vec3Ptr axis;
    };
    // clang-format off
    const Case cases[] = {
        {{1, 0, 0},  Math::Vec3::Z_AXIS()},
        {{0, 1, 0},  Math::Vec3::Z_AXIS()},
        {{0, 0, 1},  Math::Vec3::Y_AXIS()},
        {{1, 1, 5},  Math::Vec3::Y_AXIS()},
        {{1, 5, 1},  Math::Vec3::Z_AXIS()},
        {{5, 1, 1},  Math::Vec3::Z_AXIS()},
        {{1, 1, 1},  Math::Vec3::Z_AXIS()},
        {{-1, 3, 2}, Math::Vec3::X_AXIS()},
        {{0, 0, 0},  Math::Vec3::Z_AXIS()},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto v = vec(c.input[0], c.input[1], c.input[2]);
        // The result must equal the normalised cross product bit for bit.
        EXPECT_TRUE(sameValues(values(v->getOrthogonalUnitVector()), values(v->cross(c.axis)->normal())))
            << show(c.input);
    }
    // (1, 0, 0) crossed with Z is (0*1 - 0*0, 0*0 - 1*1, 0) = (0, -1, 0).
    EXPECT_TRUE(sameValues(values(vec(1, 0, 0)->getOrthogonalUnitVector()), {0, -1, 0}));
    EXPECT_TRUE(sameValues(values(vec(0, 1, 0)->getOrthogonalUnitVector()), {1, 0, 0}));
    EXPECT_TRUE(sameValues(values(vec(0, 0, 1)->getOrthogonalUnitVector()), {-1, 0, 0}));
    double inverseRoot2 = 1 / std::sqrt(2.0);
    EXPECT_TRUE(sameValues(values(vec(1, 1, 1)->getOrthogonalUnitVector()), {inverseRoot2, -inverseRoot2, 0}));
    // A zero input crosses to zero, and the normal of zero stays zero.
    EXPECT_TRUE(sameValues(values(vec(0, 0, 0)->getOrthogonalUnitVector()), {0, 0, 0}));
}

// Each operator builds a new vector from its operands, component by component.
TEST(Vec3, Operators) {
    auto a = vec(1, 2, 3);
    auto b = vec(4, 5, 6);
    struct Case {
        const char* name;
        Vec3Ptr result;
        Values expected;
    };
    const Case cases[] = {
        {"a + b", a + b, {5, 7, 9}},
        {"a - b", a - b, {-3, -3, -3}},
        {"2 * a", 2.0 * a, {2, 4, 6}},
        {"a * 0.5", a * 0.5, {0.5, 1, 1.5}},
        {"a / 4", a / 4.0, {0.25, 0.5, 0.75}},
        {"a / 3 divides", a / 3.0, {1.0 / 3, 2.0 / 3, 1.0}},
        {"a / 0", a / 0.0, {inf, inf, inf}},
        {"0 / 0", vec(0, 0, 0) / 0.0, {NAN, NAN, NAN}},
        {"-(0, 1, -2)", -vec(0, 1, -2), {-0.0, -1, 2}},
    };
    // sameValues compares exactly, so each expected result must hold bit for bit.
    for (const Case& c : cases) EXPECT_TRUE(sameValues(values(c.result), c.expected)) << c.name;
    double dot = a * b;  // the product of two vectors is their dot product
    EXPECT_EQ(dot, 32.0);
    // Operands are never written.
    EXPECT_TRUE(sameValues(values(a), {1, 2, 3}));
    EXPECT_TRUE(sameValues(values(b), {4, 5, 6}));
}

// Each empty shared pointer must raise a runtime_error naming the function and the operand.
TEST(Vec3, EmptyOperandsAreRefusedByName) {
    Vec3Ptr v = vec(1, 2, 3);
    Vec3Ptr empty;
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { v->dot(empty); }, "Math::Vec3::dot: rhs is empty"},
        {[&] { v->cross(empty); }, "Math::Vec3::cross: rhs is empty"},
        {[&] { (void)(empty + v); }, "Math::Vec3::operator+: lhs is empty"},
        {[&] { (void)(v - empty); }, "Math::Vec3::operator-: rhs is empty"},
        {[&] { (void)(empty - empty); }, "Math::Vec3::operator-: lhs is empty"},  // the left one first
        {[&] { (void)(2.0 * empty); }, "Math::Vec3::operator*: rhs is empty"},
        {[&] { (void)(empty * 2.0); }, "Math::Vec3::operator*: lhs is empty"},
        {[&] { (void)(v * empty); }, "Math::Vec3::operator*: rhs is empty"},
        {[&] { (void)(empty / 2.0); }, "Math::Vec3::operator/: lhs is empty"},
        {[&] { (void)(-empty); }, "Math::Vec3::operator-: operand is empty"},
    };
    // The expected text must match exactly, which fixes that the left operand is checked before
    // the right.
    for (const Case& c : cases) EXPECT_THAT(c.call, ThrowsMessage<std::runtime_error>(c.message));
}

}  // namespace
