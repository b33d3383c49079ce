// The two roads of the snapper's main loop against each other on many random models (the
// pass-by-pass road is the oracle), and the geometry of the result: after snapping, the two
// connectors of every mate that placed a frame meet, also three levels deep in subsystems.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>

#include "Physics3D/Interactions/Cylindrical.h"
#include "Physics3D/Interactions/Hinge.h"
#include "Physics3D/Interactions/Prismatic.h"
#include "Physics3D/Snap.h"
#include "kelvo.testing/SnapModels.h"
#include "kelvo.testing/LogCapture.h"

namespace Physics3D {
namespace {

using namespace Kelvo::Testing;
using Kelvo::Core::Any;

constexpr std::uint64_t kSeed = 20240611;

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Both transforms hold the same parts with the same bits (or both lack them).
::testing::AssertionResult sameTransform(const std::shared_ptr<Physics3D::Transform>& a,
                                         const std::shared_ptr<Physics3D::Transform>& b) {
    if (!a || !b) {
        if (!a && !b) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "one transform is missing";
    }
    auto pa = a->position(), pb = b->position();
    auto qa = a->rotation(), qb = b->rotation();
    if (!pa != !pb || !qa != !qb) return ::testing::AssertionFailure() << "one part is missing";
    if (pa && !(sameBits(pa->x(), pb->x()) && sameBits(pa->y(), pb->y()) && sameBits(pa->z(), pb->z())))
        return ::testing::AssertionFailure() << "positions differ";
    if (qa && !(sameBits(qa->x(), qb->x()) && sameBits(qa->y(), qb->y()) && sameBits(qa->z(), qb->z()) &&
                sameBits(qa->w(), qb->w())))
        return ::testing::AssertionFailure() << "rotations differ";
    return ::testing::AssertionSuccess();
}

std::vector<std::string> runAndTrace(const SnapModel& model, Snap::Road road) {
    MessageCapture capture;
    Snap().snap(model.root.get(), road);
    std::vector<std::string> lines = capture.lines();
    // The indexed road does not search, so it has no search lines.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& line) { return line.rfind("Candidates for ", 0) == 0; }),
                lines.end());
    return lines;
}

std::size_t countStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

struct Family {
    std::string name;
    std::function<SnapLayout(std::mt19937_64&)> make;
};

int between(std::mt19937_64& rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

// Anchored or free, of 2 to 40 bodies.
SnapLayout randomChain(MateOrder order, std::mt19937_64& rng) {
    const int bodies = between(rng, 2, 40);
    const bool anchored = between(rng, 0, 1) == 1;
    return chainLayout(bodies, order, rng, anchored);
}

std::vector<Family> families() {
    return {
        {"forward chain", [](auto& rng) { return randomChain(MateOrder::Forward, rng); }},
        {"reversed chain", [](auto& rng) { return randomChain(MateOrder::Reversed, rng); }},
        {"shuffled chain", [](auto& rng) { return randomChain(MateOrder::Shuffled, rng); }},
        {"free pairs", [](auto& rng) { return freePairsLayout(between(rng, 1, 15), rng); }},
        {"star", [](auto& rng) { return starLayout(between(rng, 1, 20), rng); }},
        {"tree", [](auto& rng) { return treeLayout(between(rng, 2, 40), rng); }},
        {"nested",
         [](auto& rng) {
             const int systems = between(rng, 1, 15), bodies = between(rng, 0, 4), branching = between(rng, 1, 3);
             return nestedLayout(systems, bodies, branching, rng);
         }},
        {"random", [](auto& rng) { return randomLayout(between(rng, 2, 40), rng); }},
    };
}

TEST(SnapRoads, TheIndexedRoadPlacesWhatThePassByPassRoadPlaces) {
    constexpr int kModelsPerFamily = 40;
    std::mt19937_64 rng(kSeed);
    SnapModelFactory factory;
    for (const Family& family : families()) {
        std::size_t placements = 0, forcings = 0;
        for (int i = 0; i < kModelsPerFamily; ++i) {
            SCOPED_TRACE(family.name + " #" + std::to_string(i));
            const SnapLayout layout = family.make(rng);
            SnapModel oracle = factory.build(layout);
            SnapModel indexed = factory.build(layout);
            const std::vector<std::string> expected = runAndTrace(oracle, Snap::Road::PassByPass);
            std::vector<std::string> actual = runAndTrace(indexed, Snap::Road::Indexed);

            // The same placements and forcings in the same order, the model names aside.
            const std::regex otherName(indexed.root->getName());
            for (std::string& line : actual) line = std::regex_replace(line, otherName, oracle.root->getName());
            ASSERT_EQ(actual, expected);
            const auto oracleTransforms = oracle.transforms(), indexedTransforms = indexed.transforms();
            for (std::size_t t = 0; t < oracleTransforms.size(); ++t)
                ASSERT_TRUE(sameTransform(oracleTransforms[t], indexedTransforms[t])) << "transform " << t;
            placements += countStartingWith(expected, "Constraining");
            forcings += countStartingWith(expected, "Forcing");
        }
        // Every family exercises placements; all but anchored shapes also force.
        EXPECT_GT(placements, 0u) << family.name;
        if (family.name != "nested") {
            EXPECT_GT(forcings, 0u) << family.name;
        }
    }
}

// A snapper run again, on models of every family and on both roads, places what a fresh one
// places: every run starts from empty tables.
TEST(SnapRoads, ASnapperUsedAgainPlacesWhatAFreshOnePlaces) {
    std::mt19937_64 rng(kSeed + 1);
    SnapModelFactory factory;
    Snap reused;
    for (const Family& family : families()) {
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(family.name + " #" + std::to_string(i));
            const SnapLayout layout = family.make(rng);
            for (Snap::Road road : {Snap::Road::Indexed, Snap::Road::PassByPass}) {
                SnapModel fresh = factory.build(layout);
                SnapModel again = factory.build(layout);
                Snap().snap(fresh.root.get(), road);
                reused.snap(again.root.get(), road);
                const auto freshTransforms = fresh.transforms(), againTransforms = again.transforms();
                for (std::size_t t = 0; t < freshTransforms.size(); ++t)
                    ASSERT_TRUE(sameTransform(freshTransforms[t], againTransforms[t])) << "transform " << t;
            }
        }
    }
}

// A system whose listing fails while `failing` is set, as a model's own code may fail: a run that
// collects it ends with the exception, after it collected the system holding it.
class FailingSystem : public System {
public:
    void extractObjectFieldsTo(Kelvo::Core::ObjectList& out) const override {
        if (failing) throw std::runtime_error("listing failed");
        System::extractObjectFieldsTo(out);
    }
    bool failing = true;
};

// A run that follows one that a model's exception ended, with the same snapper, finds nothing of
// the first model's tables: it moved nothing of that model and places its own as a fresh
// snapper does.
TEST(SnapRoads, ARunAfterAnInterruptedOneStartsFromEmptyTables) {
    std::mt19937_64 rng(kSeed + 3);
    SnapModelFactory factory;
    for (Snap::Road road : {Snap::Road::Indexed, Snap::Road::PassByPass}) {
        const SnapLayout layout = chainLayout(6, MateOrder::Forward, rng);
        SnapModel interrupted = factory.build(layout), snapped = factory.build(layout), fresh = factory.build(layout);
        interrupted.root->setDynamic("failing", Any(std::make_shared<FailingSystem>()));
        Snap snapper;
        EXPECT_THROW(snapper.snap(interrupted.root.get(), road), std::runtime_error);
        snapper.snap(snapped.root.get(), road);
        Snap().snap(fresh.root.get(), road);
        const SnapModel untouched = factory.build(layout);
        const auto interruptedTransforms = interrupted.transforms(), untouchedTransforms = untouched.transforms();
        const auto snappedTransforms = snapped.transforms(), freshTransforms = fresh.transforms();
        for (std::size_t t = 0; t < interruptedTransforms.size(); ++t) {
            ASSERT_TRUE(sameTransform(interruptedTransforms[t], untouchedTransforms[t])) << "transform " << t;
            ASSERT_TRUE(sameTransform(snappedTransforms[t], freshTransforms[t])) << "transform " << t;
        }
    }
}

// Every object of the model, as reached from its root through object fields and list entries.
std::vector<std::weak_ptr<Kelvo::Core::Object>> everyObject(const SnapModel& model) {
    std::vector<std::weak_ptr<Kelvo::Core::Object>> found;
    std::set<const Kelvo::Core::Object*> seen;
    std::vector<Kelvo::Core::ObjectPtr> pending{model.root};
    while (!pending.empty()) {
        Kelvo::Core::ObjectPtr object = std::move(pending.back());
        pending.pop_back();
        if (!object || !seen.insert(object.get()).second) continue;
        found.push_back(object);
        Kelvo::Core::ObjectList fields;
        object->extractObjectFieldsTo(fields);
        for (auto& field : fields) pending.push_back(std::move(field));
        Kelvo::Core::EntryList entries;
        object->extractEntriesTo(entries);
        for (const auto& [key, value] : entries) {
            if (value.isObject()) pending.push_back(value.asObject());
            if (value.isArray())
                for (const Kelvo::Core::Any& item : value.asArray())
                    if (item.isObject()) pending.push_back(item.asObject());
        }
    }
    return found;
}

// A snapper that lives on after its run, also after one that a model's exception ended, holds
// nothing of the model: once the model goes, every object of it is gone, the placements written
// included.
TEST(SnapRoads, ASnapperKeepsNothingOfAModelAfterItsRun) {
    std::mt19937_64 rng(kSeed + 2);
    SnapModelFactory factory;
    for (const Family& family : families()) {
        for (int step = 0; step < 3; ++step) {
            SCOPED_TRACE(family.name + (step == 2 ? " interrupted" : " snapped"));
            std::vector<std::weak_ptr<Kelvo::Core::Object>> objects;
            Snap snapper;
            {
                SnapModel model = factory.build(family.make(rng));
                if (step < 2) {
                    snapper.snap(model.root.get(), step == 0 ? Snap::Road::Indexed : Snap::Road::PassByPass);
                } else {
                    auto failing = std::make_shared<FailingSystem>();
                    model.root->setDynamic("failing", Any(failing));
                    EXPECT_THROW(snapper.snap(model.root.get()), std::runtime_error);
                    failing->failing = false;
                }
                objects = everyObject(model);
                ASSERT_GT(objects.size(), 3u);
            }
            for (std::size_t i = 0; i < objects.size(); ++i) EXPECT_TRUE(objects[i].expired()) << "object " << i;
        }
    }
}

// ---- Geometry, computed here without the snapper's own composition ----

struct World {
    std::array<double, 3> p{0, 0, 0};
    std::array<double, 4> q{0, 0, 0, 1};  // unit, x y z w
};

using V = std::array<double, 3>;
V add(V a, V b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V scale(V a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V cross(V a, V b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
V unit(V a) { return scale(a, 1 / std::sqrt(dot(a, a))); }
double distance(V a, V b) {
    V d = add(a, scale(b, -1));
    return std::sqrt(dot(d, d));
}

V rotate(const std::array<double, 4>& q, V v) {
    const V u{q[0], q[1], q[2]};
    const V t = scale(cross(u, v), 2);
    return add(add(v, scale(t, q[3])), cross(u, t));
}

// a then b applied to a vector: b ∘ a is the Hamilton product b·a.
std::array<double, 4> product(const std::array<double, 4>& b, const std::array<double, 4>& a) {
    const V bv{b[0], b[1], b[2]}, av{a[0], a[1], a[2]};
    const V v = add(add(scale(av, b[3]), scale(bv, a[3])), cross(bv, av));
    return {v[0], v[1], v[2], b[3] * a[3] - dot(bv, av)};
}

World local(const std::shared_ptr<Physics3D::Transform>& transform) {
    World w;
    if (!transform) return w;
    if (auto p = transform->position()) w.p = {p->x(), p->y(), p->z()};
    if (auto q = transform->rotation()) {
        const double n = std::sqrt(q->x() * q->x() + q->y() * q->y() + q->z() * q->z() + q->w() * q->w());
        w.q = {q->x() / n, q->y() / n, q->z() / n, q->w() / n};
    }
    return w;
}

World compose(const World& parent, const World& child) {
    return World{add(parent.p, rotate(parent.q, child.p)), product(parent.q, child.q)};
}

// Placements in the top system's frame, from the layout's structure and the model's transforms.
struct WorldPoses {
    std::vector<World> systems, bodies;

    WorldPoses(const SnapLayout& layout, const SnapModel& model) {
        const auto transforms = model.transforms();
        for (std::size_t k = 0; k < layout.systems.size(); ++k)
            systems.push_back(k == 0 ? World{} : compose(systems[layout.systems[k].parent], local(transforms[k])));
        for (std::size_t i = 0; i < layout.bodies.size(); ++i)
            bodies.push_back(compose(systems[layout.bodies[i].system], local(transforms[layout.systems.size() + i])));
    }

    struct Connector {
        V point, axis, normal;  // the normal made perpendicular to the axis
    };
    Connector connector(const SnapLayout::Connector& c) const {
        const World& owner = c.on_body ? bodies[c.owner] : systems[c.owner];
        const V axis = unit(c.main_axis);
        const V normal = unit(add(c.normal, scale(axis, -dot(c.normal, axis))));
        return {add(owner.p, rotate(owner.q, c.position)), rotate(owner.q, axis), rotate(owner.q, normal)};
    }
};

// Where the moving connector must be relative to the fixed one: `offset` along the fixed axis,
// the normal turned by `angle` about it (Rodrigues).
void expectMeet(const WorldPoses::Connector& from, const WorldPoses::Connector& to, double angle, double offset,
                bool twistMatters) {
    constexpr double kTolerance = 1e-9;
    EXPECT_LT(distance(from.point, add(to.point, scale(to.axis, offset))), kTolerance);
    EXPECT_LT(distance(from.axis, to.axis), kTolerance);
    if (!twistMatters) return;
    const V turned = add(scale(to.normal, std::cos(angle)), scale(cross(to.axis, to.normal), std::sin(angle)));
    EXPECT_LT(distance(from.normal, turned), kTolerance);
}

// A placement that a run traced: the mate and its connectors on the moving and the fixed side.
struct Placement {
    int mate, from, to;
};

std::vector<Placement> placementsTraced(const SnapLayout& layout, const SnapModel& model,
                                        const std::vector<std::string>& lines) {
    std::map<std::string, int> connectorByName;
    for (std::size_t j = 0; j < model.connectors.size(); ++j)
        connectorByName[model.connectors[j]->getName()] = static_cast<int>(j);
    std::map<std::pair<int, int>, int> mateByConnectors;  // each mate has connectors of its own
    for (std::size_t m = 0; m < layout.mates.size(); ++m) {
        mateByConnectors[{layout.mates[m].connector0, layout.mates[m].connector1}] = static_cast<int>(m);
        mateByConnectors[{layout.mates[m].connector1, layout.mates[m].connector0}] = static_cast<int>(m);
    }
    std::vector<Placement> placements;
    const std::regex constraining("Constraining from (\\S+) to (\\S+) by .*");
    for (const std::string& line : lines) {
        std::smatch match;
        if (!std::regex_match(line, match, constraining)) continue;
        const int from = connectorByName.at(match[1]), to = connectorByName.at(match[2]);
        placements.push_back({mateByConnectors.at({from, to}), from, to});
    }
    return placements;
}

TEST(SnapRoads, ConnectorsOfEveryPlacingMateMeetThreeLevelsDeep) {
    std::mt19937_64 rng(kSeed + 1);
    SnapModelFactory factory;
    std::size_t checked = 0, acrossSubsystems = 0;
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE("model #" + std::to_string(i));
        const SnapLayout layout = i % 4 == 0 ? nestedLayout(15, 2, 2, rng) : randomLayout(between(rng, 10, 40), rng);
        auto systemOf = [&](int connector) {
            const SnapLayout::Connector& c = layout.connectors[connector];
            return c.on_body ? layout.bodies[c.owner].system : c.owner;
        };
        for (Snap::Road road : {Snap::Road::PassByPass, Snap::Road::Indexed}) {
            SnapModel model = factory.build(layout);
            const std::vector<std::string> lines = runAndTrace(model, road);
            const WorldPoses world(layout, model);
            for (const Placement& placement : placementsTraced(layout, model, lines)) {
                const SnapLayout::Mate& mate = layout.mates[placement.mate];
                const bool turns = mate.kind == MateKind::Hinge || mate.kind == MateKind::Cylindrical;
                const bool slides = mate.kind == MateKind::Prismatic || mate.kind == MateKind::Cylindrical;
                expectMeet(world.connector(layout.connectors[placement.from]),
                           world.connector(layout.connectors[placement.to]), turns ? mate.angle : 0,
                           slides ? mate.offset : 0, mate.kind != MateKind::Plain);
                ++checked;
                if (systemOf(placement.from) != systemOf(placement.to)) ++acrossSubsystems;
            }
        }
    }
    EXPECT_GT(checked, 500u);
    EXPECT_GT(acrossSubsystems, 100u);  // where the order of composition matters
}

}  // namespace
}  // namespace Physics3D
