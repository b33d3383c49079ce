// When a system hands itself to mate snapping. This test links its own snapMates in place of the
// bundle's, to see when and with what initialisation calls it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kelvo.testing/BundleClassCheck.h"
#include "Physics3D/Snapping.h"
#include "Physics3D/System.h"
#include "Physics3D/Transform.h"

namespace {
std::vector<std::string> g_log;
std::vector<const Physics3D::System*> g_snapped;
}  // namespace

void Physics3D::snapMates(System& system) {
    g_log.push_back("snap");
    g_snapped.push_back(&system);
}

namespace {

using namespace Kelvo::Testing;
using ::testing::ElementsAre;

TEST(SnappingHook, ASystemWithoutOwnerSnapsOnceAfterItsFields) {
    g_log.clear();
    g_snapped.clear();
    auto system = std::make_shared<Physics3D::System>();
    system->setDynamic("local_transform", Any(logged<Physics3D::Transform>("transform", g_log)));
    ASSERT_EQ(system->getOwner(), nullptr);

    system->triggerOnInit();
    system->triggerOnInit();
    EXPECT_THAT(g_log, ElementsAre("transform", "snap"));
    EXPECT_THAT(g_snapped, ElementsAre(system.get()));
}

}  // namespace
