// The snapper on models built by the model evaluator: which frames stay, which move and how far,
// forcing, the trace lines of a run, models that lack parts or repeat them, and objects that are
// not what their list of class names says. Every test runs on both roads of the main loop.

#include "Physics3D/Snap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "Physics3D/Bodies/RigidBodyKinematics.h"
#include "Physics3D/Interactions/Hinge.h"
#include "kelvo.testing/PoseExpectations.h"
#include "kelvo.testing/SnapModels.h"
#include "kelvo.testing/LogCapture.h"

namespace Physics3D {
namespace {

using namespace Kelvo::Testing;
using Kelvo::Core::Any;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;

const double kHalfSqrt2 = std::sqrt(0.5);
const double kPi = std::acos(-1.0);
constexpr double kTolerance = 1e-12;
const Vector kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1}, kOrigin{0, 0, 0};

Pose at(double x, double y, double z) { return Pose{{x, y, z}, {0, 0, 0, 1}}; }

class Snapping : public ::testing::TestWithParam<Snap::Road> {
protected:
    void snap(const SnapModel& model) { Snap().snap(model.root.get(), GetParam()); }

    // The lines of a run; the indexed road writes all of them but the searches.
    std::vector<std::string> trace(const SnapModel& model) {
        MessageCapture capture;
        snap(model);
        return capture.lines();
    }
    std::vector<std::string> expectedLines(std::vector<std::string> lines) const {
        if (GetParam() == Snap::Road::Indexed)
            lines.erase(std::remove_if(lines.begin(), lines.end(),
                                       [](const std::string& line) { return line.rfind("Candidates for ", 0) == 0; }),
                        lines.end());
        return lines;
    }

    static std::shared_ptr<Physics3D::Transform> transformOf(const SnapModel& model, int body) {
        return model.bodies[body]->kinematics()->local_transform();
    }
    // Where a body or system stands: empty parts read as the origin and the identity.
    static void expectAt(const std::shared_ptr<Physics3D::Transform>& transform, std::array<double, 3> position,
                         std::array<double, 4> rotation = {0, 0, 0, 1}) {
        expectPose(AffineTransform(transform->position(), transform->rotation()), position, rotation, kTolerance);
    }
    static void expectUntouched(const std::shared_ptr<Physics3D::Transform>& transform) {
        EXPECT_EQ(transform->position(), nullptr);
        EXPECT_EQ(transform->rotation(), nullptr);
    }

    SnapModelFactory factory;
};

INSTANTIATE_TEST_SUITE_P(Roads, Snapping, ::testing::Values(Snap::Road::PassByPass, Snap::Road::Indexed),
                         [](const auto& info) { return info.param == Snap::Road::Indexed ? "Indexed" : "PassByPass"; });

// Two bodies in the top system, each with one connector, joined by a mate that lists `first`'s
// connector first. A's connector is at (1, 0, 0), B's at its origin; both along +z, normal +x.
struct Pair {
    SnapLayout layout;
    int a, b, connectorA, connectorB;
};

Pair pair(std::optional<Pose> poseA = std::nullopt) {
    Pair p;
    p.a = p.layout.addBody(0, poseA);
    p.b = p.layout.addBody(0);
    p.connectorA = p.layout.addConnector(true, p.a, kX, kZ, kX);
    p.connectorB = p.layout.addConnector(true, p.b, kOrigin, kZ, kX);
    return p;
}

TEST_P(Snapping, AModelWithoutMatesStaysAsItIs) {
    SnapLayout layout;
    layout.addBody(layout.addSystem(0), at(1, 2, 3));
    layout.addBody(0);
    SnapModel model = factory.build(layout);
    const std::string name = model.root->getName();
    EXPECT_THAT(trace(model), ElementsAreArray(std::vector<std::string>{"Snapping " + name + " 0 0 0",
                                                                        "Collection counts: 0, 4, 0"}));
    expectAt(transformOf(model, 0), {1, 2, 3});
    expectUntouched(transformOf(model, 1));
}

TEST_P(Snapping, TwoFreeBodiesTheFirstSideIsForcedTheOtherPlaced) {
    Pair p = pair();
    p.layout.addMate(MateKind::Hinge, 0, p.connectorA, p.connectorB);
    SnapModel model = factory.build(p.layout);
    const std::string m = model.root->getName();
    EXPECT_THAT(trace(model),
                ElementsAreArray(expectedLines({
                    "Snapping " + m + " 0 0 0",
                    "Common ancestor of " + m + ".b0.kinematics and " + m + ".b1.kinematics is " + m,
                    "Collection counts: 1, 3, 0",
                    "Candidates for " + m + ".hinge0: 1 1",
                    "Forcing " + m + ".b0.kinematics",
                    "Candidates for " + m + ".hinge0: 0 1",
                    "Constraining from " + m + ".b1.c0 to " + m + ".b0.c0 by " + m + ".b1.kinematics.local_transform",
                    "Updating transform of " + m + ".b1.kinematics: 1 0 0 0 0 0 1",
                })));
    expectUntouched(transformOf(model, p.a));
    expectAt(transformOf(model, p.b), {1, 0, 0});
}

TEST_P(Snapping, TheConnectorListedFirstDecidesWhichFreeBodyStays) {
    Pair p = pair();
    p.layout.addMate(MateKind::Hinge, 0, p.connectorB, p.connectorA);
    SnapModel model = factory.build(p.layout);
    snap(model);
    expectUntouched(transformOf(model, p.b));
    expectAt(transformOf(model, p.a), {-1, 0, 0});
}

TEST_P(Snapping, ABodyThatTheModelPlacedStaysAndItsPartnerIsPlacedAtOnce) {
    Pair p = pair(at(5, 0, 0));
    p.layout.addMate(MateKind::Hinge, 0, p.connectorA, p.connectorB);
    SnapModel model = factory.build(p.layout);
    std::vector<std::string> lines = trace(model);
    EXPECT_THAT(lines, Not(Contains(::testing::StartsWith("Forcing"))));
    expectAt(transformOf(model, p.a), {5, 0, 0});
    expectAt(transformOf(model, p.b), {6, 0, 0});
}

// Bodies A, B, C, free; mate 1 joins A and B, mate 2 joins B and C, each listing the first-named
// body first. The first mate visited decides which body stays.
TEST_P(Snapping, InAChainTheFirstMateVisitedDecidesWhichBodyStays) {
    for (bool mate1First : {true, false}) {
        SnapLayout layout;
        const int a = layout.addBody(0), b = layout.addBody(0), c = layout.addBody(0);
        const int aOut = layout.addConnector(true, a, kX, kZ, kX);
        const int bIn = layout.addConnector(true, b, kOrigin, kZ, kX);
        const int bOut = layout.addConnector(true, b, kX, kZ, kX);
        const int cIn = layout.addConnector(true, c, kOrigin, kZ, kX);
        layout.addMate(MateKind::Hinge, 0, mate1First ? aOut : bOut, mate1First ? bIn : cIn);
        layout.addMate(MateKind::Hinge, 0, mate1First ? bOut : aOut, mate1First ? cIn : bIn);
        SnapModel model = factory.build(layout);
        snap(model);
        const int stays = mate1First ? a : b;
        expectUntouched(transformOf(model, stays));
        expectAt(transformOf(model, a), {mate1First ? 0.0 : -1.0, 0, 0});
        expectAt(transformOf(model, c), {mate1First ? 2.0 : 1.0, 0, 0});
    }
}

TEST_P(Snapping, AConnectorOfTheTopSystemHoldsItsPartnerWithoutForcing) {
    SnapLayout layout;
    const int b = layout.addBody(0);
    const int onTop = layout.addConnector(false, 0, kX, kZ, kX);
    layout.addMate(MateKind::Hinge, 0, onTop, layout.addConnector(true, b, kOrigin, kZ, kX));
    SnapModel model = factory.build(layout);
    EXPECT_THAT(trace(model), Not(Contains(::testing::StartsWith("Forcing"))));
    expectAt(transformOf(model, b), {1, 0, 0});
}

TEST_P(Snapping, AFreeBodyInAFreeSubsystemIsForcedThenTheSubsystemIsPlaced) {
    SnapLayout layout;
    const int a = layout.addBody(0, at(0, 0, 1));
    const int sub = layout.addSystem(0);
    const int b = layout.addBody(sub);
    const int onB = layout.addConnector(true, b, kOrigin, kZ, kX);
    layout.addMate(MateKind::Hinge, 0, onB, layout.addConnector(true, a, kX, kZ, kX));
    SnapModel model = factory.build(layout);
    const std::string m = model.root->getName();
    std::vector<std::string> lines = trace(model);
    EXPECT_THAT(lines, Contains("Forcing " + m + ".s1.b1.kinematics"));
    if (GetParam() == Snap::Road::PassByPass) {
        EXPECT_THAT(lines, Contains("Candidates for " + m + ".hinge0: 2 0"));
    }
    expectUntouched(transformOf(model, b));
    expectAt(model.systems[sub]->local_transform(), {1, 0, 1});
}

TEST_P(Snapping, KinematicallyControlledBodiesNeverMove) {
    Pair p = pair();
    p.layout.systems[0].kinematically_controlled = {p.a};
    const int sub = p.layout.addSystem(0);
    p.layout.systems[sub].kinematically_controlled = {p.b};  // a list beneath the top counts too
    p.layout.addMate(MateKind::Hinge, 0, p.connectorA, p.connectorB);
    SnapModel model = factory.build(p.layout);
    snap(model);
    expectUntouched(transformOf(model, p.a));
    expectUntouched(transformOf(model, p.b));
}

TEST_P(Snapping, OnlyMatesWithTwoCompleteConnectorsTakePart) {
    Pair p = pair(at(5, 0, 0));
    const int spare = p.layout.addConnector(true, p.b, kY, kZ, kX);
    p.layout.addMate(MateKind::Hinge, 0, p.connectorA, p.connectorB);
    SnapModel model = factory.build(p.layout);
    auto connectors = [&](std::initializer_list<int> indices) {
        std::vector<Any> values;
        for (int i : indices) values.emplace_back(model.connectors[i]);
        return Any(values);
    };

    // A third connector counts for acceptance only.
    model.mates[0]->setDynamic("charges", connectors({p.connectorA, p.connectorB, spare}));
    EXPECT_THAT(trace(model), Contains("Collection counts: 1, 3, 0"));
    expectAt(transformOf(model, p.b), {6, 0, 0});

    // A second connector without normal, or a single one, makes the mate unusable.
    model.connectors[p.connectorB]->setDynamic("normal", Any(quat(0, 0, 0, 1)));  // not a vector: stored empty
    EXPECT_THAT(trace(model), Contains("Collection counts: 0, 3, 0"));
    model.mates[0]->setDynamic("charges", connectors({p.connectorA}));
    EXPECT_THAT(trace(model), Contains("Collection counts: 0, 3, 0"));
}

TEST_P(Snapping, EachBodyGetsOneFrameAndOnlyThroughSingleObjectFields) {
    SnapLayout layout;
    const int listed = layout.addBody(0);
    const int free = layout.addBody(0);
    const int onListed = layout.addConnector(true, listed, kX, kZ, kX);
    layout.addMate(MateKind::Hinge, 0, onListed, layout.addConnector(true, free, kOrigin, kZ, kX));
    SnapModel model = factory.build(layout);
    model.root->setDynamic("alias", Any(model.bodies[free]));
    // The listed body's field now holds a number; a list keeps the body, and it takes no part.
    model.root->setDynamic("b0", Any(0));
    model.root->setDynamic("kinematically_controlled", Any(std::vector<Any>{Any(model.bodies[listed])}));

    EXPECT_THAT(trace(model), Contains("Collection counts: 1, 2, 0"));
    expectUntouched(transformOf(model, free));  // its mate has no frame on the other side
}

TEST_P(Snapping, OnlyTheTopSystemSnapsAndOnlyOnce) {
    SnapLayout layout;
    const int sub = layout.addSystem(0);
    const int a = layout.addBody(sub, at(0, 0, 1));
    const int b = layout.addBody(sub);
    const int onA = layout.addConnector(true, a, kX, kZ, kX);
    layout.addMate(MateKind::Hinge, sub, onA, layout.addConnector(true, b, kOrigin, kZ, kX));
    SnapModel model = factory.build(layout);
    model.systems[sub]->triggerOnInit();  // it has an owner
    expectUntouched(transformOf(model, b));
    model.root->triggerOnInit();
    expectAt(transformOf(model, b), {1, 0, 1});
}

// ---- How a frame is placed: A is fixed at the identity, B free; B's connector moves ----

struct PlacementCase {
    std::string name;
    MateKind kind;
    double angle, offset;
    Vector mainAxisB, normalB;
    std::array<double, 3> position;
    std::array<double, 4> rotation;
};

TEST_P(Snapping, TheMateKindDecidesWhereTheMovingConnectorLands) {
    const double h = kHalfSqrt2;
    const PlacementCase cases[] = {
        {"hinge", MateKind::Hinge, 0, 0, kZ, kX, {1, 0, 0}, {0, 0, 0, 1}},
        {"hinge at a quarter turn", MateKind::Hinge, kPi / 2, 0, kZ, kX, {1, 0, 0}, {0, 0, h, h}},
        {"prismatic", MateKind::Prismatic, 0, 2, kZ, kX, {1, 0, 2}, {0, 0, 0, 1}},
        {"prismatic backwards", MateKind::Prismatic, 0, -2, kZ, kX, {1, 0, -2}, {0, 0, 0, 1}},
        {"cylindrical", MateKind::Cylindrical, kPi / 2, 2, kZ, kX, {1, 0, 2}, {0, 0, h, h}},
        {"plain mate keeps the twist", MateKind::Plain, 0, 0, kZ, kY, {1, 0, 0}, {0, 0, 0, 1}},
        {"hinge removes the twist", MateKind::Hinge, 0, 0, kZ, kY, {1, 0, 0}, {0, 0, -h, h}},
        {"normal along the axis is dropped", MateKind::Hinge, 0, 0, kZ, {1, 0, 5}, {1, 0, 0}, {0, 0, 0, 1}},
        {"opposite axes take a half turn", MateKind::Hinge, 0, 0, {0, 0, -1}, kX, {1, 0, 0}, {1, 0, 0, 0}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        SnapLayout layout;
        const int a = layout.addBody(0), b = layout.addBody(0);
        layout.systems[0].kinematically_controlled = {a};
        const int connectorA = layout.addConnector(true, a, kX, kZ, kX);
        const int connectorB = layout.addConnector(true, b, kOrigin, c.mainAxisB, c.normalB);
        layout.addMate(c.kind, 0, connectorB, connectorA, c.angle, c.offset);
        SnapModel model = factory.build(layout);
        const std::string m = model.root->getName();
        EXPECT_THAT(trace(model), Contains("Constraining from " + m + ".b1.c0 to " + m + ".b0.c0 by " + m +
                                           ".b1.kinematics.local_transform"));
        expectAt(transformOf(model, b), c.position, c.rotation);
    }
}

// ---- Models that lack parts, repeat them or loop ----

TEST_P(Snapping, MatesAreVisitedInCollectionOrderAndARepeatedMateKeepsItsFirstPlace) {
    // B, free, between A and C, which the model placed; the first mate visited places B.
    for (bool towardsCFirst : {true, false}) {
        SnapLayout layout;
        const int a = layout.addBody(0, at(-10, 0, 0)), b = layout.addBody(0), c = layout.addBody(0, at(10, 0, 0));
        const int toC = layout.addConnector(true, b, kOrigin, kZ, kX),
                  toA = layout.addConnector(true, b, kOrigin, kZ, kX);
        const int onA = layout.addConnector(true, a, kOrigin, kZ, kX),
                  onC = layout.addConnector(true, c, kOrigin, kZ, kX);
        layout.addMate(MateKind::Hinge, 0, towardsCFirst ? toC : toA, towardsCFirst ? onC : onA);
        layout.addMate(MateKind::Hinge, 0, towardsCFirst ? toA : toC, towardsCFirst ? onA : onC);
        SnapModel model = factory.build(layout);
        model.root->setDynamic("again", Any(model.mates[0]));  // collected once more, last
        snap(model);
        expectAt(transformOf(model, b), {towardsCFirst ? 10.0 : -10.0, 0, 0});
    }
}

TEST_P(Snapping, FramesWithoutTransformStandFixedAtTheIdentity) {
    // A body without kinematics, or whose kinematics has no transform: its partner meets it there.
    for (bool withKinematics : {false, true}) {
        Pair p = pair();
        p.layout.bodies[p.a].has_kinematics = withKinematics;
        p.layout.addMate(MateKind::Hinge, 0, p.connectorB, p.connectorA);
        SnapModel model = factory.build(p.layout);
        if (withKinematics) model.bodies[p.a]->kinematics()->setDynamic("local_transform", Any(vec(0, 0, 0)));
        snap(model);
        expectAt(transformOf(model, p.b), {1, 0, 0});
    }

    // A subsystem without transform: the free body inside it is placed, the subsystem is not.
    SnapLayout layout;
    const int sub = layout.addSystem(0);
    layout.systems[sub].has_transform = false;
    const int a = layout.addBody(0, at(0, 0, 7));
    const int b = layout.addBody(sub);
    const int onB = layout.addConnector(true, b, kOrigin, kZ, kX);
    layout.addMate(MateKind::Hinge, 0, onB, layout.addConnector(true, a, kX, kZ, kX));
    SnapModel model = factory.build(layout);
    snap(model);
    EXPECT_EQ(model.systems[sub]->local_transform(), nullptr);
    expectAt(transformOf(model, b), {1, 0, 7});
}

TEST_P(Snapping, AMateWithoutCommonAncestorIsSkipped) {
    SnapLayout layout;
    const int sub = layout.addSystem(0);
    const int x = layout.addBody(sub);
    const int c = layout.addBody(0);
    const int onC = layout.addConnector(true, c, kOrigin, kZ, kX);
    layout.addMate(MateKind::Hinge, 0, onC, layout.addConnector(true, x, kX, kZ, kX));
    SnapModel model = factory.build(layout);
    // X stays collected through another field, but the system that owns it is no longer
    // collected: X's frame heads a tree of its own.
    std::shared_ptr<Physics3D::System> uncollected = model.systems[sub];
    model.root->setDynamic("x", Any(model.bodies[x]));
    model.root->setDynamic("s1", Any(0));
    const std::string m = model.root->getName();
    EXPECT_THAT(trace(model),
                Contains("Common ancestor of " + m + ".b1.kinematics and " + m + ".s1.b0.kinematics is <none>"));
    expectUntouched(transformOf(model, c));
    expectUntouched(transformOf(model, x));
}

TEST_P(Snapping, EverySystemIsCollectedOnceAndCyclesEnd) {
    // Twenty nested systems, each also held by a second field of its parent.
    SnapLayout layout;
    for (int k = 1; k <= 20; ++k) layout.addSystem(k - 1);
    SnapModel model = factory.build(layout);
    for (int k = 1; k <= 20; ++k) model.systems[k - 1]->setDynamic("twin", Any(model.systems[k]));
    model.systems[20]->setDynamic("back", Any(model.root));
    EXPECT_THAT(trace(model), Contains("Collection counts: 0, 21, 0"));
    model.systems[20]->setDynamic("back", Any(0));  // let the graph go
}

TEST_P(Snapping, MissingNamesAndOwnersPrintAsNone) {
    // Made without the evaluator: nothing has a name or an owner.
    auto system = std::make_shared<Physics3D::System>();
    auto hinge = std::make_shared<Physics3D::Interactions::Hinge>();
    std::vector<Any> connectors;
    for (int i = 0; i < 2; ++i) {
        auto connector = std::make_shared<Physics3D::Charges::MateConnector>();
        for (const char* key : {"position", "main_axis", "normal"}) connector->setDynamic(key, Any(vec(1, 0, 0)));
        connectors.emplace_back(connector);
    }
    hinge->setDynamic("charges", Any(connectors));
    system->setDynamic("hinge", Any(hinge));
    {
        MessageCapture capture;
        Snap().snap(system.get(), GetParam());
        EXPECT_THAT(capture.lines(),
                    ElementsAreArray({"Snapping <none> 0 0 0", "Common ancestor of <none> and <none> is <none>",
                                      "Collection counts: 1, 1, 0"}));
    }

    // A body whose transform lost its owner: the kinematics that held it was replaced.
    Pair p = pair(at(5, 0, 0));
    p.layout.addMate(MateKind::Hinge, 0, p.connectorA, p.connectorB);
    SnapModel model = factory.build(p.layout);
    auto kinematics = std::make_shared<Physics3D::Bodies::RigidBodyKinematics>();
    kinematics->setDynamic("local_transform", Any(transformOf(model, p.b)));
    model.bodies[p.b]->setDynamic("kinematics", Any(kinematics));
    EXPECT_THAT(trace(model), Contains("Updating transform of <none>: 6 0 0 0 0 0 1"));
}

TEST(Snap, AtTraceLevelTheTopSystemTracesEverySearch) {
    Pair p = pair();
    p.layout.addMate(MateKind::Hinge, 0, p.connectorA, p.connectorB);
    SnapModelFactory factory;
    SnapModel model = factory.build(p.layout);
    MessageCapture capture;
    model.root->triggerOnInit();
    EXPECT_THAT(capture.lines(), Contains("Candidates for " + model.root->getName() + ".hinge0: 0 1"));
}

// The stuck search forces the lowest free frame of the first mate that has one: the body deep in
// two free subsystems, then the inner subsystem; the outer one is then placed.
TEST_P(Snapping, ForcingFixesTheLowestFreeFrameFirst) {
    SnapLayout layout;
    const int outer = layout.addSystem(0), inner = layout.addSystem(outer);
    const int x = layout.addBody(inner);
    const int onX = layout.addConnector(true, x, kOrigin, kZ, kX);
    layout.addMate(MateKind::Hinge, 0, onX, layout.addConnector(false, 0, kX, kZ, kX));
    SnapModel model = factory.build(layout);
    const std::string m = model.root->getName();
    std::vector<std::string> lines = trace(model);
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& line) {
                                   return line.rfind("Forcing ", 0) != 0 && line.rfind("Constraining ", 0) != 0;
                               }),
                lines.end());
    EXPECT_THAT(lines, ElementsAreArray({"Forcing " + m + ".s1.s2.b0.kinematics", "Forcing " + m + ".s1.s2",
                                         "Constraining from " + m + ".s1.s2.b0.c0 to " + m + ".c0 by " + m +
                                             ".s1.local_transform"}));
    expectUntouched(transformOf(model, x));
    expectUntouched(model.systems[inner]->local_transform());
    expectAt(model.systems[outer]->local_transform(), {1, 0, 0});
}

// ---- Lists and objects that are not what they claim ----

// A free body A listed first, B placed at (5, 0, 0), a hinge from A's connector to B's: A meets B
// at (4, 0, 0) unless a kinematically controlled list names A itself. An entry of another class
// is stored empty and names no body.
TEST_P(Snapping, OnlyABodyInAKinematicallyControlledListStaysWhereItIs) {
    struct ListCase {
        std::string name;
        std::function<std::vector<Any>(const SnapModel&)> entries;
        bool aStays;
    };
    const ListCase cases[] = {
        {"empty list", [](const SnapModel&) { return std::vector<Any>{}; }, false},
        {"a connector", [](const SnapModel& m) { return std::vector<Any>{Any(m.connectors[1])}; }, false},
        {"a transform and a system",
         [](const SnapModel& m) {
             return std::vector<Any>{Any(transformOf(m, 1)), Any(m.root)};
         },
         false},
        {"a connector, then A",
         [](const SnapModel& m) {
             return std::vector<Any>{Any(m.connectors[0]), Any(m.bodies[0])};
         },
         true},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        SnapLayout layout;
        const int a = layout.addBody(0), b = layout.addBody(0, at(5, 0, 0));
        const int onA = layout.addConnector(true, a, kX, kZ, kX);
        layout.addMate(MateKind::Hinge, 0, onA, layout.addConnector(true, b, kOrigin, kZ, kX));
        SnapModel model = factory.build(layout);
        model.root->setDynamic("kinematically_controlled", Any(c.entries(model)));
        snap(model);
        if (c.aStays)
            expectUntouched(transformOf(model, a));
        else
            expectAt(transformOf(model, a), {4, 0, 0});
        expectAt(transformOf(model, b), {5, 0, 0});
    }
}

// Objects whose list of class names claims a class they are not, among the fields of a model
// whose free body A meets B at (4, 0, 0): none is taken for what it claims, and A is placed.
TEST_P(Snapping, AnObjectIsWhatItIsNotWhatItsListOfClassesClaims) {
    const int framesWith[kLyingObjects] = {3, 3, 3, 3, 3, 3, 4};  // the last lie is a body all the same
    for (int lie = 0; lie < kLyingObjects; ++lie) {
        SCOPED_TRACE("lying object " + std::to_string(lie));
        SnapLayout layout;
        const int a = layout.addBody(0), b = layout.addBody(0, at(5, 0, 0));
        const int onA = layout.addConnector(true, a, kX, kZ, kX);
        layout.addMate(MateKind::Hinge, 0, onA, layout.addConnector(true, b, kOrigin, kZ, kX));
        SnapModel model = factory.build(layout);
        model.root->setDynamic("liar", Any(lyingObject(lie)));
        EXPECT_THAT(trace(model), Contains("Collection counts: 1, " + std::to_string(framesWith[lie]) + ", 0"));
        expectAt(transformOf(model, a), {4, 0, 0});
    }

    // A plain mate that claims to be a hinge places as a plain mate: it keeps the twist of B's
    // normal, which a hinge would remove.
    SnapLayout layout;
    const int a = layout.addBody(0), b = layout.addBody(0);
    layout.systems[0].kinematically_controlled = {a};
    const int onA = layout.addConnector(true, a, kX, kZ, kX);
    const int onB = layout.addConnector(true, b, kOrigin, kZ, kY);
    SnapModel model = factory.build(layout);
    auto mate = objectClaiming<Interactions::Mate, Interactions::Hinge>();
    mate->setDynamic("charges", Any(std::vector<Any>{Any(model.connectors[onB]), Any(model.connectors[onA])}));
    model.root->setDynamic("mate", Any(mate));
    snap(model);
    expectAt(transformOf(model, b), {1, 0, 0}, {0, 0, 0, 1});
}

// An object of a class with a second base, which model classes never have, is still taken for
// what it is: here a body, which gets a frame.
TEST_P(Snapping, AClassWithASecondBaseIsStillReadForWhatItIs) {
    struct Extra {
        virtual ~Extra() = default;
    };
    struct BodyWithExtra : Bodies::RigidBody, Extra {};
    SnapLayout layout;
    layout.addBody(0);
    SnapModel model = factory.build(layout);
    model.root->setDynamic("twice", Any(std::make_shared<BodyWithExtra>()));
    EXPECT_THAT(trace(model), Contains("Collection counts: 0, 3, 0"));
}

}  // namespace
}  // namespace Physics3D
