// Mate snapping as initialisation runs it (System::onInit -> snapMates: a fresh snapper per
// model, its tables made and dropped with the run), beside KDL forward kinematics:
//
// - The example's six-axis manipulator against KDL's forward kinematics of the same chain
//   (Arm/*, ArmRounds; target: at most 15 times KDL).
// - Chains and trees of 1,000 and 10,000 bodies against KDL computing every segment's frame of a
//   tree of the same shape in one pass over its segments (Scale/*; target: a 10,000-body tree at
//   most 20 times KDL per body).
// - Every shape (chains with mates in order, reversed, shuffled; free pairs, trees, nested
//   subsystems) at 100, 1,000 and 10,000 bodies on the road a run takes without trace logging
//   (Indexed) and, for contrast, on the pass-by-pass road up to 1,000 bodies, beside a plain walk
//   over the same models that shows what the machine's caches make of a model's size alone.
//   After the table it prints time(10N) / time(N) per shape (about 10 for linear cost).
//
// KDL's angles change on every call: a KDL joint keeps the pose of its last angle and answers a
// repeated angle from that cache, which would time the cache rather than forward kinematics.
//
//   taskset -c 5 ./build/bench/kelvo_snapping_bench --benchmark_filter='Arm|Scale'
//   ./build/bench/kelvo_snapping_bench --benchmark_filter=Indexed --benchmark_repetitions=5
//   ./build/bench/kelvo_snapping_bench_allocations --benchmark_filter='Arm/snap|Indexed'
//
// The instructions of a run tell the work alone (one iteration, only inside snapMates / Snap::snap):
//   valgrind --tool=callgrind --toggle-collect='Physics3D::snapMates*' ./build/bench/kelvo_snapping_bench
//       --benchmark_filter='Arm/snap' --benchmark_min_time=0.000001   (one command line; 17 snaps)
//   valgrind --tool=callgrind --toggle-collect='Physics3D::Snap::snap*' ./build/bench/kelvo_snapping_bench
//       --benchmark_filter='Indexed/tree/10000$' --benchmark_min_time=0.000001   (2 snaps)

#include <benchmark/benchmark.h>

#include <kdl/frames.hpp>
#include <kdl/jntarray.hpp>
#include <kdl/tree.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "AllocationCounter.h"
#include "KdlArm.h"
#include "RoundTimer.h"
#include "TimeKeepingReporter.h"
#include "Physics3D/Bodies/Body.h"
#include "Physics3D/Bodies/Kinematics.h"
#include "Physics3D/Snap.h"
#include "Physics3D/Snapping.h"
#include "kelvo.eval/Evaluator.h"
#include "kelvo.testing/RoboticsContext.h"
#include "kelvo.testing/SixAxisManipulatorModel.h"
#include "kelvo.testing/SnapModels.h"

namespace {

using namespace Kelvo::Testing;
using Kelvo::Bench::median;
using Kelvo::Bench::timeRuns;

struct Shape {
    const char* name;
    std::function<SnapLayout(int bodies, std::mt19937_64& rng)> make;
};

const Shape kShapes[] = {
    {"chain", [](int n, auto& rng) { return chainLayout(n, MateOrder::Forward, rng); }},
    {"reversed_chain", [](int n, auto& rng) { return chainLayout(n, MateOrder::Reversed, rng); }},
    {"shuffled_chain", [](int n, auto& rng) { return chainLayout(n, MateOrder::Shuffled, rng); }},
    {"free_pairs", [](int n, auto& rng) { return freePairsLayout(n / 2, rng); }},
    {"tree", [](int n, auto& rng) { return treeLayout(n, rng); }},
    {"nested", [](int n, auto& rng) { return nestedLayout(n / 10, 10, 10, rng); }},
};

// The placements a model starts from, put back before each timed snap. What the snap wrote is let
// go of from the highest address down, so that the allocator hands out the next snap's objects in
// address order, as it does for a snap right after evaluation, rather than scattered in the order
// of the model, which would weigh on large models only.
class StartPlacements {
public:
    void add(const std::shared_ptr<Physics3D::Transform>& transform) {
        m_start.push_back({transform, transform->position(), transform->rotation()});
    }

    void reset() {
        for (auto& [transform, position, rotation] : m_start) {
            if (auto written = transform->position(); written != position) m_written.push_back(std::move(written));
            if (auto written = transform->rotation(); written != rotation) m_written.push_back(std::move(written));
            transform->setDynamic("position", Kelvo::Core::Any(position));
            transform->setDynamic("rotation", Kelvo::Core::Any(rotation));
        }
        std::sort(m_written.begin(), m_written.end(), [](const auto& a, const auto& b) { return a.get() > b.get(); });
        m_written.clear();
    }

    const std::shared_ptr<Physics3D::Transform>& transform(std::size_t i) const { return m_start[i].transform; }

private:
    struct Start {
        std::shared_ptr<Physics3D::Transform> transform;
        std::shared_ptr<Math::Vec3> position;
        std::shared_ptr<Math::Quat> rotation;
    };
    std::vector<Start> m_start;
    std::vector<std::shared_ptr<Kelvo::Core::Object>> m_written;
};

// A model built once per shape and size, with the placements it starts from. Every free frame
// is given the identity explicitly (still a default placement), so that a reset only puts the
// original objects back.
class PreparedModel {
public:
    PreparedModel(const Shape& shape, int bodies) {
        std::mt19937_64 rng(7);
        SnapLayout layout = shape.make(bodies, rng);
        const Pose identity{{0, 0, 0}, {0, 0, 0, 1}};
        for (auto& system : layout.systems)
            if (!system.pose) system.pose = identity;
        for (auto& body : layout.bodies)
            if (!body.pose) body.pose = identity;
        m_model = m_factory.build(layout);
        for (const auto& transform : m_model.transforms()) m_start.add(transform);
    }

    Physics3D::System* root() const { return m_model.root.get(); }
    std::shared_ptr<Physics3D::System> shared() const { return m_model.root; }

    void reset() { m_start.reset(); }

private:
    SnapModelFactory m_factory;
    SnapModel m_model;
    StartPlacements m_start;
};

PreparedModel& prepared(const Shape& shape, int bodies) {
    static std::map<std::pair<std::string, int>, std::unique_ptr<PreparedModel>> models;
    auto& model = models[{shape.name, bodies}];
    if (!model) model = std::make_unique<PreparedModel>(shape, bodies);
    return *model;
}

// The counter `name`: time per unit, with `units` units per iteration.
void timePer(benchmark::State& state, const char* name, double units) {
    state.counters[name] =
        benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A fresh snapper per run, as initialisation makes one. Allocations are counted in an untimed
// first run.
void snapModel(benchmark::State& state, const Shape& shape, Physics3D::Snap::Road road) {
    PreparedModel& model = prepared(shape, static_cast<int>(state.range(0)));
    model.reset();
    Kelvo::Bench::AllocationScope scope;
    Physics3D::Snap().snap(model.root(), road);
    const std::uint64_t allocations = scope.count();
    for (auto _ : state) {
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
        Physics3D::Snap().snap(model.root(), road);
    }
    timePer(state, "time/body", static_cast<double>(state.range(0)));
    // The same for every size when the work per body is constant.
    Kelvo::Bench::reportAllocations(state, "allocs/body", allocations, static_cast<double>(state.range(0)));
}

// For comparison: a walk that reads every body's placement (position and rotation) through the
// model's objects. Its time per body shows what the machine's caches make of the model's size alone.
double walk(const PreparedModel& model) {
    double sum = 0;
    std::vector<std::shared_ptr<Physics3D::System>> systems{model.shared()};
    while (!systems.empty()) {
        auto system = std::move(systems.back());
        systems.pop_back();
        for (const auto& body : system->getValues<Physics3D::Bodies::Body>()) {
            const auto transform = body->kinematics()->local_transform();
            const auto position = transform->position();
            const auto rotation = transform->rotation();
            sum += position->x() + position->y() + position->z();
            sum += rotation->x() + rotation->y() + rotation->z() + rotation->w();
        }
        for (auto& subsystem : system->getValues<Physics3D::System>()) systems.push_back(std::move(subsystem));
    }
    return sum;
}

void walkModel(benchmark::State& state, const Shape& shape) {
    PreparedModel& model = prepared(shape, static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(walk(model));
    timePer(state, "time/body", static_cast<double>(state.range(0)));
}

// ---- Timing in interleaved rounds ----
//
// Benchmarks run one after another, so a change in the machine's load between two of them shows
// in their ratio. A round times the snap and its KDL anchor back to back, in the thread's CPU
// time, and gives their ratio; the median of the rounds is reported.

// Medians of interleaved rounds: ns per unit of the snap and of its KDL anchor, and their ratio.
struct RoundsRatio {
    double snap = 0, kdl = 0, ratio = 0;
};

template <typename Snap, typename Kdl>
RoundsRatio timeRounds(int rounds, double units, Snap snapRound, Kdl kdlRound) {
    std::vector<double> snaps, kdls, ratios;
    for (int round = 0; round < rounds; ++round) {
        const double snap = snapRound(), kdl = kdlRound();
        snaps.push_back(1e9 * snap / units);
        kdls.push_back(1e9 * kdl / units);
        ratios.push_back(snap / kdl);
    }
    return {median(snaps), median(kdls), median(ratios)};
}

// ---- Chains and trees against KDL's forward kinematics of a tree of the same shape ----

// A KDL tree with a segment per body of a layout whose bodies lie in the root and whose mates
// each join a body to one listed before it (chains and trees): the earlier body is the parent.
// Each joint turns about the parent's connector axis through its point, and the segment reaches
// on to the child's connector, so that the work per segment is that of a general joint.
class KdlTree {
public:
    explicit KdlTree(const SnapLayout& layout) {
        const std::size_t bodies = layout.bodies.size();
        std::vector<int> parent(bodies, -1);
        std::vector<KDL::Segment> segments(bodies, KDL::Segment("b0", KDL::Joint(KDL::Joint::None)));
        auto vector = [](const Vector& v) { return KDL::Vector(v[0], v[1], v[2]); };
        for (const SnapLayout::Mate& mate : layout.mates) {
            const SnapLayout::Connector* ends[2] = {&layout.connectors[mate.connector0],
                                                    &layout.connectors[mate.connector1]};
            if (ends[0]->owner > ends[1]->owner) std::swap(ends[0], ends[1]);
            const int child = ends[1]->owner;
            const std::string name = "b" + std::to_string(child);
            parent[child] = ends[0]->owner;
            segments[child] = KDL::Segment(
                name, KDL::Joint(name, vector(ends[0]->position), vector(ends[0]->main_axis), KDL::Joint::RotAxis),
                KDL::Frame(vector(ends[0]->position) - vector(ends[1]->position)));
        }
        m_tree.addSegment(segments[0], "root");
        for (std::size_t i = 1; i < bodies; ++i)
            if (parent[i] < 0 || !m_tree.addSegment(segments[i], "b" + std::to_string(parent[i])))
                throw std::runtime_error("the layout is no tree of mates over bodies listed parent first");

        // Parents before children, as in the layout.
        for (std::size_t i = 0; i < bodies; ++i) {
            const auto element = m_tree.getSegments().find("b" + std::to_string(i));
            m_steps.push_back({&GetTreeElementSegment(element->second), i == 0 ? kBase : std::size_t(parent[i]),
                               GetTreeElementQNr(element->second)});
        }
        std::mt19937_64 rng(13);
        std::uniform_real_distribution<double> angle(-3.0, 3.0);
        m_angles.assign(kAngleSets, KDL::JntArray(m_tree.getNrOfJoints()));
        for (KDL::JntArray& angles : m_angles)
            for (unsigned j = 0; j < angles.rows(); ++j) angles(j) = angle(rng);
        m_frames.resize(bodies);
    }

    std::size_t segments() const { return m_steps.size(); }

    // Every segment's frame in the tree's base, in one pass over the segments, at the next set of
    // angles.
    const std::vector<KDL::Frame>& forwardKinematics() {
        m_next = (m_next + 1) % kAngleSets;
        const KDL::JntArray& q = m_angles[m_next];
        for (std::size_t i = 0; i < m_steps.size(); ++i) {
            const Step& step = m_steps[i];
            const KDL::Frame pose = step.segment->pose(q(step.q_nr));
            m_frames[i] = step.parent == kBase ? pose : m_frames[step.parent] * pose;
        }
        return m_frames;
    }

private:
    static constexpr std::size_t kAngleSets = 4;
    static constexpr std::size_t kBase = static_cast<std::size_t>(-1);
    struct Step {
        const KDL::Segment* segment;
        std::size_t parent;  // kBase for the first segment
        unsigned q_nr;
    };
    KDL::Tree m_tree{"root"};
    std::vector<Step> m_steps;
    std::vector<KDL::JntArray> m_angles;
    std::vector<KDL::Frame> m_frames;
    std::size_t m_next = 0;
};

constexpr int kScaleRounds = 15;
const int kScaleSizes[] = {1000, 10000};

std::map<std::pair<std::string, int>, RoundsRatio>& scaleRatios() {
    static std::map<std::pair<std::string, int>, RoundsRatio> ratios;
    return ratios;
}

// The snap of a prepared model (a fresh snapper, as initialisation runs it) against KDL's one
// pass over a tree of the same shape, per body, at each size.
void scaleRounds(benchmark::State& state, const Shape& shape) {
    for (auto _ : state) {
        for (int bodies : kScaleSizes) {
            PreparedModel& model = prepared(shape, bodies);
            std::mt19937_64 rng(7);  // the prepared model's layout
            KdlTree kdl(shape.make(bodies, rng));
            const int runs = bodies >= 10000 ? 1 : 10;
            const RoundsRatio ratio = timeRounds(
                kScaleRounds, bodies,
                [&] {
                    return timeRuns(
                        runs, [&] { model.reset(); }, [&] { Physics3D::snapMates(*model.root()); });
                },
                [&] {
                    // One timed stretch, four passes per snap: a single pass is short to time alone.
                    return timeRuns(
                               1, [] {},
                               [&] {
                                   for (int run = 0; run < 4 * runs; ++run)
                                       benchmark::DoNotOptimize(kdl.forwardKinematics().data());
                               }) /
                           (4 * runs);
                });
            scaleRatios()[{shape.name, bodies}] = ratio;
            state.counters["ratio " + std::to_string(bodies)] = ratio.ratio;
        }
    }
}

// ---- The example's six-axis manipulator beside KDL's forward kinematics of the same chain ----

using Manipulator = SixAxisManipulatorModel;
constexpr int kArms = 16;  // arms snapped per iteration, each reset untimed before

// Evaluated arms (not yet initialised, so not yet snapped), with their links' start placements.
class PreparedArms {
public:
    PreparedArms() : m_model(m_builder) {
        Kelvo::Core::Evaluator evaluator(Kelvo::Testing::roboticsContext(), std::make_shared<Kelvo::ErrorReporter>());
        for (int a = 0; a < kArms; ++a) {
            auto arm = std::dynamic_pointer_cast<Physics3D::System>(evaluator.evalModel(m_model.arm));
            if (!arm) throw std::runtime_error("the arm does not evaluate");
            for (int i = 1; i <= 6; ++i) {
                auto link = arm->getDynamic("link" + std::to_string(i)).asObject();
                auto kinematics = std::dynamic_pointer_cast<Physics3D::Bodies::Body>(link)->kinematics();
                auto transform = kinematics->local_transform();
                // The identity given explicitly (still a default placement), so that a reset
                // only puts the original objects back.
                if (!transform->rotation())
                    transform->setDynamic("rotation", Kelvo::Core::Any(Math::Quat::fromXYZW(0, 0, 0, 1)));
                m_start.add(transform);
            }
            m_arms.push_back(std::move(arm));
        }
    }

    const std::vector<std::shared_ptr<Physics3D::System>>& arms() const { return m_arms; }

    void reset() { m_start.reset(); }

    // Link i's placement in the arm, as snapped (the first arm).
    const std::shared_ptr<Physics3D::Transform>& link(int i) const {
        return m_start.transform(static_cast<std::size_t>(i));
    }

private:
    ModelBuilder m_builder{"arm.kv"};
    Manipulator m_model;
    std::vector<std::shared_ptr<Physics3D::System>> m_arms;
    StartPlacements m_start;
};

PreparedArms& preparedArms() {
    static PreparedArms arms;
    return arms;
}

// The largest distance between where the snap put each link's end connector and KDL's tip frame.
double largestDeviation(const PreparedArms& arms, const std::vector<KDL::Frame>& tips) {
    double largest = 0;
    for (int i = 0; i < 6; ++i) {
        auto transform = arms.link(i);
        auto p = transform->position();
        auto q = transform->rotation();
        const KDL::Frame link(KDL::Rotation::Quaternion(q->x(), q->y(), q->z(), q->w()),
                              KDL::Vector(p->x(), p->y(), p->z()));
        const KDL::Frame end = link * KDL::Frame(KDL::Vector(0, 0, Manipulator::kLinkLength));
        const KDL::Frame& tip = tips[static_cast<std::size_t>(i)];
        largest = std::max(largest, (end.p - tip.p).Norm());
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) largest = std::max(largest, std::fabs(end.M(r, c) - tip.M(r, c)));
    }
    return largest;
}

// Each arm snapped as its initialisation snaps it (snapMates: a fresh snapper), trace off.
// Allocations are counted in an untimed snap.
void snapArm(benchmark::State& state) {
    PreparedArms& arms = preparedArms();
    arms.reset();
    Kelvo::Bench::AllocationScope scope;
    Physics3D::snapMates(*arms.arms().front());
    const std::uint64_t allocations = scope.count();
    const double deviation = largestDeviation(arms, Kelvo::Bench::KdlArm().initialTips());
    for (auto _ : state) {
        state.PauseTiming();
        arms.reset();
        state.ResumeTiming();
        for (const auto& arm : arms.arms()) Physics3D::snapMates(*arm);
    }
    timePer(state, "time/snap", kArms);
    Kelvo::Bench::reportAllocations(state, "allocs/snap", allocations, 1);
    state.counters["kdl_deviation"] = deviation;
}

// KDL 1.5's recursive forward kinematics of the same chain, every link, angles changing per call.
void kdlArm(benchmark::State& state) {
    Kelvo::Bench::KdlArm kdl;
    for (auto _ : state)
        for (int a = 0; a < kArms; ++a) benchmark::DoNotOptimize(kdl.forwardKinematics().data());
    timePer(state, "time/snap", kArms);
}

// The two side by side in interleaved rounds: each round snaps the arms kArmRuns times (each
// reset untimed before) and then runs KDL as often.
constexpr int kArmRounds = 25, kArmRuns = 50;

RoundsRatio& armRatio() {
    static RoundsRatio ratio;
    return ratio;
}

void armRounds(benchmark::State& state) {
    PreparedArms& arms = preparedArms();
    Kelvo::Bench::KdlArm kdl;
    for (auto _ : state) {
        armRatio() = timeRounds(
            kArmRounds, kArms,
            [&] {
                return timeRuns(
                    kArmRuns, [&] { arms.reset(); },
                    [&] {
                        for (const auto& arm : arms.arms()) Physics3D::snapMates(*arm);
                    });
            },
            [&] {
                // One timed stretch: a single forward kinematics is too short to time alone.
                return timeRuns(
                           1, [] {},
                           [&] {
                               for (int run = 0; run < kArmRuns * kArms; ++run)
                                   benchmark::DoNotOptimize(kdl.forwardKinematics().data());
                           }) /
                       kArmRuns;
            });
    }
    state.counters["ratio"] = armRatio().ratio;
}

// ---- The console output: the ratios to KDL, then time(10N) / time(N) ----

class RatioReporter : public Kelvo::Bench::TimeKeepingReporter {
public:
    void Finalize() override {
        TimeKeepingReporter::Finalize();
        if (Kelvo::Bench::kCountsAllocations) return;  // its times include the counting
        if (armRatio().ratio > 0)
            std::printf(
                "\nSix-axis arm, snapped as initialisation snaps it: snap %.0f ns, KDL forward kinematics"
                " %.0f ns, ratio %.1f (median of %d interleaved rounds; target: at most 15)\n",
                armRatio().snap, armRatio().kdl, armRatio().ratio, kArmRounds);
        if (!scaleRatios().empty()) {
            std::printf(
                "\nPer body, against KDL's one-pass forward kinematics of a tree of the same shape"
                " (median of %d interleaved rounds; target: tree of 10000 at most 20)\n",
                kScaleRounds);
            std::printf("  %-8s %6s %10s %10s %6s\n", "", "bodies", "snap ns", "KDL ns", "ratio");
            for (const auto& [key, ratio] : scaleRatios())
                std::printf("  %-8s %6d %10.0f %10.1f %6.1f\n", key.first.c_str(), key.second, ratio.snap, ratio.kdl,
                            ratio.ratio);
        }

        // Group "<road>/<shape>/<bodies>" by road and shape.
        std::map<std::string, std::map<int, double>> bySize;
        for (const auto& [name, time] : cpuTimes()) {
            if (name.rfind("Arm", 0) == 0 || name.rfind("Scale/", 0) == 0) continue;
            const auto split = name.rfind('/');
            bySize[name.substr(0, split)][std::stoi(name.substr(split + 1))] = time;
        }
        if (bySize.empty()) return;
        std::printf("\ntime(10N) / time(N) (linear: about 10)\n");
        for (const auto& [name, times] : bySize) {
            std::string ratios;
            for (const auto& [bodies, time] : times) {
                auto tenfold = times.find(10 * bodies);
                if (tenfold == times.end()) continue;
                char ratio[64];
                std::snprintf(ratio, sizeof ratio, "  %5d -> %-5d %6.1f", bodies, tenfold->first,
                              tenfold->second / time);
                ratios += ratio;
            }
            if (!ratios.empty()) std::printf("  %-28s%s\n", name.c_str(), ratios.c_str());
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("Arm/snap", snapArm)->Unit(benchmark::kMicrosecond);
    // Times only: the counting program, whose times include the counting, leaves these out.
    const bool timed = !Kelvo::Bench::kCountsAllocations;
    if (timed) {
        benchmark::RegisterBenchmark("Arm/kdl_fk", kdlArm)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("ArmRounds", armRounds)->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    for (const Shape& shape : kShapes) {
        benchmark::RegisterBenchmark((std::string("Indexed/") + shape.name).c_str(), snapModel, shape,
                                     Physics3D::Snap::Road::Indexed)
            ->Arg(100)
            ->Arg(1000)
            ->Arg(10000)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("PassByPass/") + shape.name).c_str(), snapModel, shape,
                                     Physics3D::Snap::Road::PassByPass)
            ->Arg(100)
            ->Arg(1000)
            ->Unit(benchmark::kMicrosecond);
        if (!timed) continue;
        benchmark::RegisterBenchmark((std::string("Walk/") + shape.name).c_str(), walkModel, shape)
            ->Arg(100)
            ->Arg(1000)
            ->Arg(10000)
            ->Unit(benchmark::kMicrosecond);
    }
    if (timed)
        for (const Shape& shape : kShapes)
            if (std::string(shape.name) == "chain" || std::string(shape.name) == "tree")
                benchmark::RegisterBenchmark((std::string("Scale/") + shape.name).c_str(), scaleRounds, shape)
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    return Kelvo::Bench::runBenchmarks(argc, argv, reporter);
}
