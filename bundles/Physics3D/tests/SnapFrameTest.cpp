// Snapping frames: which placements count as default, depths, common ancestors, placements
// composed along the parent links, and the write of a solved placement.

#include "Physics3D/SnapFrame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kelvo.testing/PoseExpectations.h"
#include "kelvo.testing/LogCapture.h"

namespace Physics3D {
namespace {

using Kelvo::Core::Any;
using Kelvo::Testing::MessageCapture;
using ::testing::ElementsAre;

// The quarter-turn quaternion has both nonzero components equal to sin 45° = cos 45° = sqrt(0.5),
// about 0.7071.
const double kHalfSqrt2 = std::sqrt(0.5);
// Used only where placements are composed; checks of a frame's own values use a tolerance of zero.
constexpr double kTolerance = 1e-15;

using namespace Kelvo::Testing;

// The components are in x, y, z, w order, so this turns +x onto +y about the z axis.
std::shared_ptr<Math::Quat> quarterTurnZ() { return quat(0, 0, kHalfSqrt2, kHalfSqrt2); }

// A part is set only when it is non-null, so a null argument leaves that part absent from the
// transform.
std::shared_ptr<Physics3D::Transform> transform(std::shared_ptr<Math::Vec3> position,
                                                std::shared_ptr<Math::Quat> rotation) {
    auto t = std::make_shared<Physics3D::Transform>();
    if (position) t->setDynamic("position", Any(position));
    if (rotation) t->setDynamic("rotation", Any(rotation));
    return t;
}

// Depths are not computed here; tests that read depths call calculateDepth themselves.
std::shared_ptr<SnapFrame> frame(std::shared_ptr<Math::Vec3> position, std::shared_ptr<Math::Quat> rotation,
                                 std::shared_ptr<SnapFrame> parent = nullptr) {
    auto f = std::make_shared<SnapFrame>(transform(std::move(position), std::move(rotation)));
    f->setParent(std::move(parent));
    return f;
}

TEST(SnapFrame, DefaultMeansExactlyTheIdentity) {
    // NaN compares unequal to everything, so a NaN coordinate must not read as the identity.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::shared_ptr<Math::Vec3> position;
        std::shared_ptr<Math::Quat> rotation;
        // The comparison is exact: -0.0 equals zero, but 1e-300 does not. A w of -1 or 2 is not
        // default either, even though it gives the same turn as the identity.
        bool is_default;
    };
    // clang-format off
    const Case cases[] = {
        {vec(0, 0, 0),      quat(0, 0, 0, 1),  true},
        {nullptr,           nullptr,           true},
        {nullptr,           quat(0, 0, 0, 1),  true},
        {vec(-0.0, 0, 0),   nullptr,           true},
        {vec(0, 0, 1e-300), nullptr,           false},
        {nullptr,           quat(0, 0, 0, -1), false},
        {nullptr,           quat(0, 0, 0, 2),  false},
        {nullptr,           quarterTurnZ(),    false},
        {vec(nan, 0, 0),    nullptr,           false},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(frame(c.position, c.rotation)->isDefault(), c.is_default);
    EXPECT_TRUE(SnapFrame(nullptr).isDefault());  // no transform: at the identity
}

TEST(SnapFrame, DepthsAndCommonAncestors) {
    auto top = frame(nullptr, nullptr);
    auto child = frame(nullptr, nullptr, top);
    auto grandchild = frame(nullptr, nullptr, child);
    // The cousin reaches top through its own unnamed parent, so its depth is 2 and its only shared
    // ancestor with the grandchild is top.
    auto cousin = frame(nullptr, nullptr, frame(nullptr, nullptr, top));
    auto sibling = frame(nullptr, nullptr, child);
    auto otherTree = frame(nullptr, nullptr);
    // Deepest first: each frame reuses the depths its ancestors already know.
    for (const auto& f : {grandchild, cousin, sibling, cousin->getParent(), child, top, otherTree}) f->calculateDepth();
    // The depth is the count of parent links up to the root: top 0, child 1, grandchild 2, cousin
    // 2.
    EXPECT_THAT((std::vector<int>{top->getDepth(), child->getDepth(), grandchild->getDepth(), cousin->getDepth()}),
                ElementsAre(0, 1, 2, 2));

    EXPECT_EQ(findCommonAncestor(child, child), child);
    EXPECT_EQ(findCommonAncestor(grandchild, child), child);
    EXPECT_EQ(findCommonAncestor(child, grandchild), child);
    EXPECT_EQ(findCommonAncestor(grandchild, sibling), child);
    EXPECT_EQ(findCommonAncestor(grandchild, cousin), top);
    // A null frame gives null, and so do frames in separate trees that share no root.
    EXPECT_EQ(findCommonAncestor(child, nullptr), nullptr);
    EXPECT_EQ(findCommonAncestor(top, otherTree), nullptr);
    EXPECT_EQ(findCommonAncestor(grandchild, otherTree), nullptr);
}

TEST(SnapFrame, ReduceToComposesOutwardsFromTheFrame) {
    auto grandparent = frame(vec(5, 5, 5), quat(0, 1, 0, 0));
    auto parent = frame(nullptr, quarterTurnZ(), grandparent);
    auto position = vec(1, 0, 0);
    auto f = frame(position, nullptr, parent);

    // The placement of the target frame itself is left out, so reducing to the direct parent
    // yields only f's own values, and reducing to f yields the identity.
    AffineTransform own = f->reduceTo(parent);
    expectPose(own, {1, 0, 0}, {0, 0, 0, 1}, 0);  // the frame's own values, exactly
    expectPose(f->reduceTo(f), {0, 0, 0}, {0, 0, 0, 1}, 0);

    // X_grandparent_f: turned by the parent, the frame's point lands on +y.
    expectPose(f->reduceTo(grandparent), {0, 1, 0}, {0, 0, kHalfSqrt2, kHalfSqrt2}, kTolerance);
    // The inverse turns the position (0, 1, 0) back by the quarter turn to (1, 0, 0) and negates
    // it. The grandparent's (5, 5, 5) and half turn do not appear, because the target is excluded.
    expectPose(f->reduceInverseTo(grandparent), {-1, 0, 0}, {0, 0, -kHalfSqrt2, kHalfSqrt2}, kTolerance);
}

TEST(SnapFrame, ReductionsOverThreeLevelsMatchTheChainOfPlacements) {
    auto top = frame(vec(9, 9, 9), quat(0.5, 0.5, 0.5, 0.5));  // never read: the top is excluded
    auto p2 = frame(vec(0, 0, 3), quat(0, kHalfSqrt2, 0, kHalfSqrt2), top);
    auto p1 = frame(vec(0, 2, 0), quarterTurnZ(), p2);
    auto f = frame(vec(1, 0, 0), quat(kHalfSqrt2, 0, 0, kHalfSqrt2), p1);
    auto placement = [](const std::shared_ptr<SnapFrame>& frame) {
        return AffineTransform(frame->getTransform()->position(), frame->getTransform()->rotation());
    };

    // The origin of f: at (1, 0, 0) in p1, turned to (0, 1, 0) and moved to (0, 3, 0) in p2,
    // kept by the turn about +y and lifted to (0, 3, 3).
    const AffineTransform X_top_f = f->reduceTo(top);
    expectPosition(X_top_f.position(), {0, 3, 3}, 1e-15);
    // The outer placement goes on the left: p2 · (p1 · f).
    expectSame(X_top_f, placement(p2) * (placement(p1) * placement(f)));
    // A looser bound is used here, for the product of two three-level chains.
    expectSame(X_top_f * f->reduceInverseTo(top), AffineTransform(), 1e-14);
    // Not an ancestor: every ancestor counts, the top included.
    expectSame(f->reduceTo(frame(nullptr, nullptr)), placement(top) * X_top_f);
}

TEST(SnapFrame, UpdateTransformWritesNewObjectsAndTracesThem) {
    auto f = frame(nullptr, nullptr);
    // The old value is kept so the test can see that a different position object is stored after
    // the write.
    auto before = f->getTransform()->getDynamic("position");
    AffineTransform solved(vec(1, 2, 3), quat(0, 0, 0, 1));
    MessageCapture capture;
    // The write sets both parts and logs one line with the position and then the quaternion in x,
    // y, z, w order.
    f->updateTransform(solved);
    auto position = f->getTransform()->position();
    auto rotation = f->getTransform()->rotation();
    ASSERT_TRUE(position && rotation);
    EXPECT_NE(Any(position), before);
    expectPose(AffineTransform(position, rotation), {1, 2, 3}, {0, 0, 0, 1}, 0);
    EXPECT_TRUE(f->isDefault());  // the flag keeps what the model gave
    // A transform made outside the evaluator has no owner to name.
    EXPECT_THAT(capture.lines(), ElementsAre("Updating transform of <none>: 1 2 3 0 0 0 1"));
}

TEST(SnapFrame, AFrameWithoutTransformStandsAtTheIdentityAndIsNeverWritten) {
    auto parent = frame(vec(1, 0, 0), nullptr);
    // A frame with no transform acts as the identity when placements are composed.
    auto bare = std::make_shared<SnapFrame>(nullptr);
    bare->setParent(parent);
    auto child = frame(vec(0, 1, 0), nullptr, bare);
    // (0, 1, 0) from the child, the identity from bare, and (1, 0, 0) from parent give (1, 1, 0).
    // Reducing to null includes every ancestor.
    expectPose(child->reduceTo(nullptr), {1, 1, 0}, {0, 0, 0, 1}, 0);
    expectPose(child->reduceInverseTo(nullptr), {-1, -1, 0}, {0, 0, 0, 1}, 0);
    MessageCapture capture;
    // A write to a frame with no transform is dropped: the transform stays null and no line is
    // logged.
    bare->updateTransform(AffineTransform(vec(7, 7, 7), nullptr));
    EXPECT_EQ(bare->getTransform(), nullptr);
    EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
}  // namespace Physics3D
