// The indexed road driven on its own over frames made by hand and a mate of a built model: the
// moves it hands out, the counts it keeps of the frames each move fixes, and its check that a
// path holds the free frame it counts.

#include "Physics3D/SnapIndexedRoad.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory_resource>

#include "kelvo.testing/LogCapture.h"
#include "kelvo.testing/SnapModels.h"

namespace Physics3D {
namespace {

using namespace Kelvo::Testing;
using ::testing::ElementsAre;

// A top frame with two free children A and B, and a mate whose connectors lie on A and B: the
// mate sees one free frame on each side.
class TwoFreeFrames : public ::testing::Test {
protected:
    TwoFreeFrames() {
        SnapLayout layout;
        const int a = layout.addBody(0), b = layout.addBody(0);
        const int onA = layout.addConnector(true, a, {0, 0, 0}, {0, 0, 1}, {1, 0, 0});
        layout.addMate(MateKind::Hinge, 0, onA, layout.addConnector(true, b, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        model = factory.build(layout);
        mate = std::make_unique<SnapMate>(model.mates[0]);
        mate->frames = {this->a, this->b};
        mate->common_ancestor = top;
        for (const auto& frame : {top, this->a, this->b}) frame->calculateDepth();
        road.addMate(*mate);
    }

    static std::shared_ptr<SnapFrame> frame(std::size_t index, std::shared_ptr<SnapFrame> parent) {
        auto made = std::make_shared<SnapFrame>(nullptr);
        made->setIndex(index);
        made->setParent(std::move(parent));
        return made;
    }

    SnapModelFactory factory;
    SnapModel model;
    std::shared_ptr<SnapFrame> top = frame(0, nullptr), a = frame(1, top), b = frame(2, top);
    std::unique_ptr<SnapMate> mate;
    SnapIndexedRoad road{1, 3, std::pmr::new_delete_resource()};
};

// Stuck at first, the road forces A; once A is fixed, the mate can move B, and then nothing is
// left.
TEST_F(TwoFreeFrames, EachMoveCountsTheFrameThePreviousOneFixed) {
    auto move = road.next();
    ASSERT_TRUE(move);
    EXPECT_EQ(move->mate, nullptr);
    EXPECT_EQ(*move->frame, a);
    a->setConstraint(SnapConstraintType::Forced);

    move = road.next();
    ASSERT_TRUE(move);
    EXPECT_EQ(move->mate, mate.get());
    EXPECT_EQ(move->side, 1);
    EXPECT_EQ(*move->frame, b);
    b->setConstraint(SnapConstraintType::Mate);
    mate->is_used = true;

    EXPECT_FALSE(road.next());
}

// Frames fixed behind the road's back leave a count of free frames that the path does not hold:
// the road ends rather than go by it, with an error line that names the mate.
TEST_F(TwoFreeFrames, ACountThatPartsFromTheFramesEndsTheRoadWithAnError) {
    for (const auto& frame : {a, b}) frame->setConstraint(SnapConstraintType::Forced);
    LogCapture capture;
    EXPECT_FALSE(road.next());
    EXPECT_THAT(capture.lines(), ElementsAre("error Snapping stopped: the side 0 of " + model.mates[0]->getName() +
                                             " counts 1 free frames but holds none"));
}

}  // namespace
}  // namespace Physics3D
