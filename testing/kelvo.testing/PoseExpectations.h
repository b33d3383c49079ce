/*
 * Builds Math vectors and quaternions from plain numbers and checks a transform's position and
 * rotation one component at a time with EXPECT_NEAR, so a failure names the component that
 * differs. expectSame takes the parts of an expected transform and passes them to expectPose.
 */
#pragma once
// Building vectors and quaternions in a word, and expecting the parts of a rigid transform.

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "Math/Quat.h"
#include "Math/Vec3.h"
#include "Physics3D/AffineTransform.h"

namespace Kelvo::Testing {

inline std::shared_ptr<Math::Vec3> vec(double x, double y, double z) { return Math::Vec3::fromXYZ(x, y, z); }
inline std::shared_ptr<Math::Quat> quat(double x, double y, double z, double w) {
    // The components are given in x, y, z, w order, with w last, the same order that
    // expectRotation compares.
    return Math::Quat::fromXYZW(x, y, z, w);
}

// Each component within the tolerance; 0 asks for exact equality.
inline void expectPosition(const Math::Plain::Vec3& p, std::array<double, 3> expected, double tolerance) {
    // With a tolerance of 0, EXPECT_NEAR passes only on an exact match; each component is checked
    // on its own, so every component that differs is reported.
    EXPECT_NEAR(p.x, expected[0], tolerance);
    EXPECT_NEAR(p.y, expected[1], tolerance);
    EXPECT_NEAR(p.z, expected[2], tolerance);
}

// The comparison goes component by component, so q and -q fail against each other even though they
// stand for the same rotation.
inline void expectRotation(const Math::Plain::Quat& q, std::array<double, 4> expected, double tolerance) {
    EXPECT_NEAR(q.x, expected[0], tolerance);
    EXPECT_NEAR(q.y, expected[1], tolerance);
    EXPECT_NEAR(q.z, expected[2], tolerance);
    EXPECT_NEAR(q.w, expected[3], tolerance);
}

inline void expectPose(const Physics3D::AffineTransform& t, std::array<double, 3> position,
                       std::array<double, 4> rotation, double tolerance) {
    expectPosition(t.position(), position, tolerance);
    expectRotation(t.rotation(), rotation, tolerance);
}

inline void expectSame(const Physics3D::AffineTransform& actual, const Physics3D::AffineTransform& expected,
                       double tolerance = 0) {
    const Math::Plain::Vec3& p = expected.position();
    const Math::Plain::Quat& q = expected.rotation();
    expectPose(actual, {p.x, p.y, p.z}, {q.x, q.y, q.z, q.w}, tolerance);
}

}  // namespace Kelvo::Testing
