// Rigid transforms of snapping: composition order, inverses, the rotation that comes back unit
// with w >= 0, and the signed angle between two vectors.

#include "Physics3D/AffineTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "Math/Matrix4x4.h"
#include "Math/Operators.h"

#include "kelvo.testing/PoseExpectations.h"

namespace {

const double kHalfSqrt2 = std::sqrt(0.5);
const double kPi = std::acos(-1.0);
constexpr double kTolerance = 1e-15;

using namespace Kelvo::Testing;

std::shared_ptr<Math::Quat> quarterTurnZ() { return quat(0, 0, kHalfSqrt2, kHalfSqrt2); }

TEST(AffineTransform, EmptyPartsStandForTheIdentityAndGivenObjectsAreKept) {
    expectPose(AffineTransform(), {0, 0, 0}, {0, 0, 0, 1}, 0);
    expectPose(AffineTransform(nullptr, nullptr), {0, 0, 0}, {0, 0, 0, 1}, 0);
    auto p = vec(1, 2, 3);
    AffineTransform t(p, nullptr);
    EXPECT_EQ(t.getPosition(), p);
    AffineTransform copy = t;
    EXPECT_EQ(copy.getPosition(), p);
    EXPECT_EQ(copy.getRotation(), t.getRotation());
}

TEST(AffineTransform, TheRightOperandAppliesFirst) {
    AffineTransform a(vec(1, 0, 0), nullptr);
    AffineTransform b(nullptr, quarterTurnZ());
    expectPose(a * b, {1, 0, 0}, {0, 0, kHalfSqrt2, kHalfSqrt2}, kTolerance);
    expectPose(b * a, {0, 1, 0}, {0, 0, kHalfSqrt2, kHalfSqrt2}, kTolerance);
}

TEST(AffineTransform, CompositionReturnsTheUnitRotationWithNonNegativeW) {
    struct Case {
        std::array<double, 4> given, expected;
    };
    for (const Case& c : {Case{{0, 0, 0, 2}, {0, 0, 0, 1}}, Case{{0, 0, 0, -1}, {0, 0, 0, 1}},
                          Case{{-1, 0, 0, 0}, {1, 0, 0, 0}}}) {
        AffineTransform t(vec(4, 5, 6), quat(c.given[0], c.given[1], c.given[2], c.given[3]));
        expectPose(t * AffineTransform(), {4, 5, 6}, c.expected, kTolerance);
        expectPose(AffineTransform() * t, {4, 5, 6}, c.expected, kTolerance);
    }
}

TEST(AffineTransform, Inverses) {
    AffineTransform a(vec(1, 0, 0), quarterTurnZ());
    expectPose(a.invert(), {0, 1, 0}, {0, 0, -kHalfSqrt2, kHalfSqrt2}, kTolerance);
    expectPose(a * a.invert(), {0, 0, 0}, {0, 0, 0, 1}, kTolerance);
    expectPose(AffineTransform::inverse(a.getPosition(), a.getRotation()), {0, 1, 0}, {0, 0, -kHalfSqrt2, kHalfSqrt2},
               kTolerance);
    expectPose(AffineTransform::inverse(nullptr, nullptr), {0, 0, 0}, {0, 0, 0, 1}, 0);
    expectPose(AffineTransform::inverse(vec(1, -2, 3), nullptr), {-1, 2, -3}, {0, 0, 0, 1}, 0);
}

// The results are those of Math::Matrix4x4 objects, to the bit.
TEST(AffineTransform, ComposesAndInvertsAsTheMatrixObjectsDo) {
    auto sameBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    auto expectMatrixResult = [&](const AffineTransform& t, const std::shared_ptr<Math::Matrix4x4>& m) {
        auto p = m->getTranslate();
        auto q = m->getRotate();
        EXPECT_TRUE(sameBits(t.getPosition()->x(), p->x()) && sameBits(t.getPosition()->y(), p->y()) &&
                    sameBits(t.getPosition()->z(), p->z()));
        EXPECT_TRUE(sameBits(t.getRotation()->x(), q->x()) && sameBits(t.getRotation()->y(), q->y()) &&
                    sameBits(t.getRotation()->z(), q->z()) && sameBits(t.getRotation()->w(), q->w()));
    };
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> value(-2, 2);
    auto random = [&] {
        auto p = vec(value(rng), value(rng), value(rng));
        auto q = quat(value(rng), value(rng), value(rng), value(rng));  // not unit
        return AffineTransform(p, q);
    };
    for (int i = 0; i < 200; ++i) {
        const AffineTransform a = random(), b = random();
        auto Ma = Math::Matrix4x4::fromVec3Quat(a.getPosition(), a.getRotation());
        auto Mb = Math::Matrix4x4::fromVec3Quat(b.getPosition(), b.getRotation());
        expectMatrixResult(a * b, Mb * Ma);
        expectMatrixResult(a.invert(), Ma->inverse());
    }
}

TEST(AngleBetweenVectors, IsSignedByTheSenseOfTheThirdVector) {
    struct Case {
        std::array<double, 3> from, to, about;
        double expected;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, kPi / 2},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, -kPi / 2},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, kPi / 2},      // no sense: stays positive
        {{2, 0, 0}, {0, 0, -5}, {0, 1, 0}, kPi / 2},     // lengths do not matter
        {{1, 0, 0}, {-3, 0, 0}, {0, 0, -1}, kPi},        // opposite: pi whatever the third vector
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0},            // a zero vector gives 0
        {{1, 0, 0}, {1e-17, 0, 0}, {0, 0, 1}, 0},        // so does one shorter than epsilon
    };
    for (const Case& c : cases) {
        const double angle = angleBetweenVectors(vec(c.from[0], c.from[1], c.from[2]), vec(c.to[0], c.to[1], c.to[2]),
                                                 vec(c.about[0], c.about[1], c.about[2]));
        EXPECT_NEAR(angle, c.expected, kTolerance) << c.from[0] << ' ' << c.to[0] << ' ' << c.about[2];
    }
}

}  // namespace
