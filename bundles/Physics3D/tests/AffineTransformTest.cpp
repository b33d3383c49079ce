// Rigid transforms of snapping: composition order, inverses, the rotation that comes back unit
// with w >= 0, and the signed angle between two vectors.

#include "Physics3D/AffineTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <utility>

#include "Math/Matrix4x4.h"
#include "Math/Operators.h"

#include "kelvo.testing/PoseExpectations.h"

namespace Physics3D {
namespace {

using ::operator*;  // Math's operators on its objects, beside the one on AffineTransform

const double kHalfSqrt2 = std::sqrt(0.5);
const double kPi = std::acos(-1.0);
// Room for rounding where results go through sqrt and products; checks of values stored without
// arithmetic use 0 instead.
constexpr double kTolerance = 1e-15;

using namespace Kelvo::Testing;

// Rotation by pi/2 about z: quaternion parts are x, y, z, w, with w last, as in the identity {0,
// 0, 0, 1} of the expectations.
std::shared_ptr<Math::Quat> quarterTurnZ() { return quat(0, 0, kHalfSqrt2, kHalfSqrt2); }

TEST(AffineTransform, EmptyPartsStandForTheIdentityAndGivenValuesAreKept) {
    expectPose(AffineTransform(), {0, 0, 0}, {0, 0, 0, 1}, 0);
    // A null position or rotation reads as the zero vector or the identity rotation, exactly, with
    // tolerance 0.
    expectPose(AffineTransform(nullptr, nullptr), {0, 0, 0}, {0, 0, 0, 1}, 0);
    expectPose(AffineTransform(vec(1, 2, 3), nullptr), {1, 2, 3}, {0, 0, 0, 1}, 0);
    // The rotation is kept as given, not made unit.
    const AffineTransform t(vec(1, 2, 3), quat(0, 0, 0, 2));
    expectPose(t, {1, 2, 3}, {0, 0, 0, 2}, 0);
    // Rebuilding from the accessors gives back the same transform, so position() and rotation()
    // expose what was stored.
    expectSame(AffineTransform(t.position(), t.rotation()), t);
}

// Composition acts like a matrix product on points: a * b moves by b first, then by a.
TEST(AffineTransform, TheRightOperandAppliesFirst) {
    AffineTransform a(vec(1, 0, 0), nullptr);
    AffineTransform b(nullptr, quarterTurnZ());
    expectPose(a * b, {1, 0, 0}, {0, 0, kHalfSqrt2, kHalfSqrt2}, kTolerance);
    // Traced: b * a turns a's offset (1, 0, 0) a quarter turn to (0, 1, 0), while a * b adds a's
    // offset to b's zero one and stays at (1, 0, 0).
    expectPose(b * a, {0, 1, 0}, {0, 0, kHalfSqrt2, kHalfSqrt2}, kTolerance);
}

TEST(AffineTransform, CompositionReturnsTheUnitRotationWithNonNegativeW) {
    struct Case {
        std::array<double, 4> given, expected;
    };
    // Construction keeps the quaternion as given, but composing with the identity on either side
    // yields it unit and signed: (0,0,0,2) halves to (0,0,0,1), (0,0,0,-1) flips to (0,0,0,1), and
    // (-1,0,0,0), with w zero, comes back as (1,0,0,0).
    for (const Case& c :
         {Case{{0, 0, 0, 2}, {0, 0, 0, 1}}, Case{{0, 0, 0, -1}, {0, 0, 0, 1}}, Case{{-1, 0, 0, 0}, {1, 0, 0, 0}}}) {
        AffineTransform t(vec(4, 5, 6), quat(c.given[0], c.given[1], c.given[2], c.given[3]));
        expectPose(t * AffineTransform(), {4, 5, 6}, c.expected, kTolerance);
        expectPose(AffineTransform() * t, {4, 5, 6}, c.expected, kTolerance);
    }
}

TEST(AffineTransform, Inverses) {
    AffineTransform a(vec(1, 0, 0), quarterTurnZ());
    // The inverse rotation is the conjugate, with z negated, and the inverse position is -R⁻¹p:
    // turning (1,0,0) back a quarter turn gives (0,-1,0), which negates to (0,1,0).
    expectPose(a.invert(), {0, 1, 0}, {0, 0, -kHalfSqrt2, kHalfSqrt2}, kTolerance);
    expectPose(a * a.invert(), {0, 0, 0}, {0, 0, 0, 1}, kTolerance);
    expectPose(AffineTransform().invert(), {0, 0, 0}, {0, 0, 0, 1}, 0);
    // Without a rotation the inverse only negates the offset, so the result is exact.
    expectPose(AffineTransform(vec(1, -2, 3), nullptr).invert(), {-1, 2, -3}, {0, 0, 0, 1}, 0);
}

// The results are those of Math::Matrix4x4 objects, to the bit.
TEST(AffineTransform, ComposesAndInvertsAsTheMatrixObjectsDo) {
    // Bitwise equality, stricter than ==: 0.0 and -0.0 differ, so a different order of
    // floating-point operations that rounds otherwise shows up.
    auto sameBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    auto expectMatrixResult = [&](const AffineTransform& t, const std::shared_ptr<Math::Matrix4x4>& m) {
        auto p = m->getTranslate();
        auto q = m->getRotate();
        EXPECT_TRUE(sameBits(t.position().x, p->x()) && sameBits(t.position().y, p->y()) &&
                    sameBits(t.position().z, p->z()));
        EXPECT_TRUE(sameBits(t.rotation().x, q->x()) && sameBits(t.rotation().y, q->y()) &&
                    sameBits(t.rotation().z, q->z()) && sameBits(t.rotation().w, q->w()));
    };
    // A fixed seed makes the 200 random cases the same on every run.
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> value(-2, 2);
    auto randomMatrix = [&] {
        auto p = vec(value(rng), value(rng), value(rng));
        auto q = quat(value(rng), value(rng), value(rng), value(rng));  // not unit
        return std::pair(AffineTransform(p, q), Math::Matrix4x4::fromVec3Quat(p, q));
    };
    for (int i = 0; i < 200; ++i) {
        const auto [a, Ma] = randomMatrix();
        const auto [b, Mb] = randomMatrix();
        // The matrix objects compose in the opposite written order: the transform a * b matches
        // the matrix product Mb * Ma.
        expectMatrixResult(a * b, Mb * Ma);
        expectMatrixResult(a.invert(), Ma->inverse());
    }
}

TEST(AngleBetweenVectors, IsSignedByTheSenseOfTheThirdVector) {
    struct Case {
        std::array<double, 3> from, to, about;
        double expected;
    };
    // clang-format off
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0},     {0, 0, 1},   kPi / 2},
        {{1, 0, 0}, {0, 1, 0},     {0, 0, -1}, -kPi / 2},
        {{1, 0, 0}, {0, 1, 0},     {0, 0, 0},   kPi / 2},  // no sense: stays positive
        {{2, 0, 0}, {0, 0, -5},    {0, 1, 0},   kPi / 2},  // lengths do not matter
        {{1, 0, 0}, {-3, 0, 0},    {0, 0, -1},  kPi},      // opposite: pi whatever the third vector
        {{0, 0, 0}, {1, 0, 0},     {0, 0, 1},   0},        // a zero vector gives 0
        {{1, 0, 0}, {1e-17, 0, 0}, {0, 0, 1},   0},        // so does one shorter than epsilon
    };
    // clang-format on
    for (const Case& c : cases) {
        // The third vector only picks the sign: the angle is negative when it points against the
        // turn from the first vector to the second, and a zero third vector leaves the angle
        // positive.
        const double angle = angleBetweenVectors({c.from[0], c.from[1], c.from[2]}, {c.to[0], c.to[1], c.to[2]},
                                                 {c.about[0], c.about[1], c.about[2]});
        // Only some components are streamed, but each case has its own combination, enough to tell
        // which one failed.
        EXPECT_NEAR(angle, c.expected, kTolerance) << c.from[0] << ' ' << c.to[0] << ' ' << c.about[2];
    }
}

}  // namespace
}  // namespace Physics3D
