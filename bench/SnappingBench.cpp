// Mate snapping over growing models: chains (mates in order, reversed, shuffled), free pairs, trees
// and nested subsystems at 100, 1,000 and 10,000 bodies, on the road a run takes without trace
// logging (Indexed) and, for contrast, on the pass-by-pass road up to 1,000 bodies, beside a
// plain walk over the same models. After the table it prints time(10N) / time(N) per shape:
// about 10 for linear cost, as long as the model's size alone does not slow each access; then
// the snap's growth over the walk's from 1,000 to 10,000 bodies, timed in interleaved rounds
// (Growth/<shape>). First of all it snaps the example's six-axis manipulator
// beside KDL's forward kinematics of the same chain and prints the time ratio.
//
//   ./build/bench/kelvo_snapping_bench
//   ./build/bench/kelvo_snapping_bench --benchmark_filter=Indexed --benchmark_repetitions=5
//   ./build/bench/kelvo_snapping_bench --benchmark_filter=Growth
//
// Time per body grows with the model's size on a busy machine even where the work does not; the
// instructions of a run tell the work alone (one iteration, only inside Snap::snap):
//   valgrind --tool=callgrind --toggle-collect='Snap::snap*' ./build/bench/kelvo_snapping_bench
//       --benchmark_filter='Indexed/chain/1000$' --benchmark_min_time=0.000001   (one command line)

#include <benchmark/benchmark.h>

#include <kdl/frames.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "AllocationCounter.h"
#include "ArmContext.h"
#include "KdlArm.h"
#include "RoundTimer.h"
#include "TimeKeepingReporter.h"
#include "Physics3D/Bodies/Body.h"
#include "Physics3D/Bodies/Kinematics.h"
#include "Physics3D/Snap.h"
#include "kelvo.eval/Evaluator.h"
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
    state.counters[name] = benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// One snapper for every run, as a host that snaps again would keep it. Allocations are counted
// in the untimed first run (the snapper's tables grow to the model's size) and in the second.
void snapModel(benchmark::State& state, const Shape& shape, Snap::Road road) {
    PreparedModel& model = prepared(shape, static_cast<int>(state.range(0)));
    Snap snapper;
    std::uint64_t allocations[2] = {0, 0};
    for (std::uint64_t& count : allocations) {
        model.reset();
        Kelvo::Bench::AllocationScope scope;
        snapper.snap(model.root(), road);
        count = scope.count();
    }
    for (auto _ : state) {
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
        snapper.snap(model.root(), road);
    }
    timePer(state, "time/body", static_cast<double>(state.range(0)));
    // The same for every size when the work per body is constant.
    const double bodies = static_cast<double>(state.range(0));
    Kelvo::Bench::reportAllocations(state, "allocs/body", allocations[0], bodies);
    Kelvo::Bench::reportAllocations(state, "allocs/body again", allocations[1], bodies);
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

// ---- Growth from 1,000 to 10,000 bodies, snap beside walk ----
//
// Benchmarks run one after another, so a change in the machine's load between the 1,000- and the
// 10,000-body run shows as growth. Here one round times all four back to back (snap and walk, each
// at both sizes, each after one untimed warm-up run, the small model ten times), in the thread's
// CPU time; each round gives snap growth / walk growth, and the median of the rounds is reported.

constexpr int kSmall = 1000, kLarge = 10000, kRounds = 15, kSmallRuns = 10;

struct Growth {
    double snap, walk, ratio;             // medians of the rounds
    double snap_small, snap_large;        // medians, in seconds per body
    double walk_small, walk_large;
};
std::map<std::string, Growth>& growthByShape() {
    static std::map<std::string, Growth> growth;
    return growth;
}

void growthRounds(benchmark::State& state, const Shape& shape) {
    PreparedModel& small = prepared(shape, kSmall);
    PreparedModel& large = prepared(shape, kLarge);
    Snap snapper;
    auto snapOf = [&](PreparedModel& model, int runs) {
        return timeRuns(runs, [&] { model.reset(); }, [&] { snapper.snap(model.root(), Snap::Road::Indexed); });
    };
    auto walkOf = [&](PreparedModel& model, int runs) {
        return timeRuns(runs, [] {}, [&] { benchmark::DoNotOptimize(walk(model)); });
    };
    struct Round {
        double snap_small, snap_large, walk_small, walk_large;  // seconds per run, in this order
    };
    std::vector<Round> rounds;
    for (auto _ : state)
        for (int round = 0; round < kRounds; ++round)
            rounds.push_back({snapOf(small, kSmallRuns), snapOf(large, 1), walkOf(small, kSmallRuns), walkOf(large, 1)});
    auto medianOf = [&](auto figure) {
        std::vector<double> values;
        for (const Round& round : rounds) values.push_back(figure(round));
        return median(std::move(values));
    };
    const auto snapGrowth = [](const Round& r) { return r.snap_large / r.snap_small; };
    const auto walkGrowth = [](const Round& r) { return r.walk_large / r.walk_small; };
    const Growth growth{medianOf(snapGrowth),
                        medianOf(walkGrowth),
                        medianOf([&](const Round& r) { return snapGrowth(r) / walkGrowth(r); }),
                        medianOf([](const Round& r) { return r.snap_small / kSmall; }),
                        medianOf([](const Round& r) { return r.snap_large / kLarge; }),
                        medianOf([](const Round& r) { return r.walk_small / kSmall; }),
                        medianOf([](const Round& r) { return r.walk_large / kLarge; })};
    growthByShape()[shape.name] = growth;
    state.counters["snap growth"] = growth.snap;
    state.counters["walk growth"] = growth.walk;
    state.counters["ratio"] = growth.ratio;
}

// ---- The example's six-axis manipulator beside KDL's forward kinematics of the same chain ----

using Manipulator = SixAxisManipulatorModel;
constexpr int kArms = 16;  // arms snapped per iteration, each reset untimed before

// Evaluated arms (not yet initialised, so not yet snapped), with their links' start placements.
class PreparedArms {
public:
    PreparedArms() : m_model(m_builder) {
        Kelvo::Core::Evaluator evaluator(Kelvo::Bench::armContext(), std::make_shared<Kelvo::ErrorReporter>());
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
    const std::shared_ptr<Physics3D::Transform>& link(int i) const { return m_start.transform(static_cast<std::size_t>(i)); }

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
        const KDL::Frame link(KDL::Rotation::Quaternion(q->x(), q->y(), q->z(), q->w()), KDL::Vector(p->x(), p->y(), p->z()));
        const KDL::Frame end = link * KDL::Frame(KDL::Vector(0, 0, Manipulator::kLinkLength));
        const KDL::Frame& tip = tips[static_cast<std::size_t>(i)];
        largest = std::max(largest, (end.p - tip.p).Norm());
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) largest = std::max(largest, std::fabs(end.M(r, c) - tip.M(r, c)));
    }
    return largest;
}

// Snap::snap of each arm with one snapper, trace off. Allocations are counted in an untimed
// snap, after a first one has sized the snapper's tables.
void snapArm(benchmark::State& state) {
    PreparedArms& arms = preparedArms();
    Snap snapper;
    std::uint64_t allocations = 0;
    for (int run = 0; run < 2; ++run) {
        arms.reset();
        Kelvo::Bench::AllocationScope scope;
        snapper.snap(arms.arms().front().get(), Snap::Road::Indexed);
        allocations = scope.count();
    }
    const double deviation = largestDeviation(arms, Kelvo::Bench::KdlArm().initialTips());
    for (auto _ : state) {
        state.PauseTiming();
        arms.reset();
        state.ResumeTiming();
        for (const auto& arm : arms.arms()) snapper.snap(arm.get(), Snap::Road::Indexed);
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

// The two side by side in interleaved rounds, in the thread's CPU time: each round snaps the arms
// kArmRuns times (each reset untimed before) and then runs KDL as often, and gives the ratio of
// the two; the median of the rounds stands for the arm.
constexpr int kArmRounds = 25, kArmRuns = 50;

struct ArmRatio {
    double snap = 0, kdl = 0, ratio = 0;  // medians: ns per snap, ns per forward kinematics, ratio
};
ArmRatio& armRatio() {
    static ArmRatio ratio;
    return ratio;
}

void armRounds(benchmark::State& state) {
    PreparedArms& arms = preparedArms();
    Snap snapper;
    Kelvo::Bench::KdlArm kdl;
    std::vector<double> snaps, kdls, ratios;
    for (auto _ : state) {
        for (int round = 0; round < kArmRounds; ++round) {
            const double snap = timeRuns(kArmRuns, [&] { arms.reset(); }, [&] {
                for (const auto& arm : arms.arms()) snapper.snap(arm.get(), Snap::Road::Indexed);
            });
            // One timed stretch: a single forward kinematics is too short to time alone.
            const double forward = timeRuns(1, [] {}, [&] {
                for (int run = 0; run < kArmRuns * kArms; ++run) benchmark::DoNotOptimize(kdl.forwardKinematics().data());
            }) / kArmRuns;
            snaps.push_back(snap / kArms);
            kdls.push_back(forward / kArms);
            ratios.push_back(snap / forward);
        }
    }
    armRatio() = {1e9 * median(snaps), 1e9 * median(kdls), median(ratios)};
    state.counters["ratio"] = armRatio().ratio;
}

// ---- The console output, followed by time(10N) / time(N) ----

class RatioReporter : public Kelvo::Bench::TimeKeepingReporter {
public:
    void Finalize() override {
        TimeKeepingReporter::Finalize();
        if (Kelvo::Bench::kCountsAllocations) return;  // its times include the counting
        // Group "<road>/<shape>/<bodies>" by road and shape.
        std::map<std::string, std::map<int, double>> bySize;
        for (const auto& [name, time] : cpuTimes()) {
            if (name.rfind("Arm", 0) == 0 || name.rfind("Growth/", 0) == 0) continue;
            const auto split = name.rfind('/');
            bySize[name.substr(0, split)][std::stoi(name.substr(split + 1))] = time;
        }
        if (armRatio().ratio > 0)
            std::printf("\nSix-axis arm: snap %.0f ns, KDL forward kinematics %.0f ns, ratio %.1f (median of %d"
                        " interleaved rounds; target: at most 20)\n",
                        armRatio().snap, armRatio().kdl, armRatio().ratio, kArmRounds);
        std::printf("\ntime(10N) / time(N) (linear: about 10)\n");
        for (const auto& [name, times] : bySize) {
            std::string ratios;
            for (const auto& [bodies, time] : times) {
                auto tenfold = times.find(10 * bodies);
                if (tenfold == times.end()) continue;
                char ratio[64];
                std::snprintf(ratio, sizeof ratio, "  %5d -> %-5d %6.1f", bodies, tenfold->first, tenfold->second / time);
                ratios += ratio;
            }
            if (!ratios.empty()) std::printf("  %-28s%s\n", name.c_str(), ratios.c_str());
        }

        // Snapping grows no faster than the walk over the same models when the ratio is at most 1.
        if (growthByShape().empty()) return;
        std::printf("\nIndexed snap growth / walk growth, %d -> %d bodies, median of %d interleaved rounds"
                    " (target: at most 1)\n", kSmall, kLarge, kRounds);
        std::printf("  %-16s %6s %6s %6s   ns per body: snap %d, %d; walk %d, %d\n", "", "snap", "walk", "ratio", kSmall,
                    kLarge, kSmall, kLarge);
        for (const auto& [shape, growth] : growthByShape())
            std::printf("  %-16s %6.1f %6.1f %6.2f   %28.0f %6.0f %7.0f %6.0f\n", shape.c_str(), growth.snap,
                        growth.walk, growth.ratio, 1e9 * growth.snap_small, 1e9 * growth.snap_large,
                        1e9 * growth.walk_small, 1e9 * growth.walk_large);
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
                                     Snap::Road::Indexed)
            ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("PassByPass/") + shape.name).c_str(), snapModel, shape,
                                     Snap::Road::PassByPass)
            ->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
        if (!timed) continue;
        benchmark::RegisterBenchmark((std::string("Walk/") + shape.name).c_str(), walkModel, shape)
            ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("Growth/") + shape.name).c_str(), growthRounds, shape)
            ->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    RatioReporter reporter;
    return Kelvo::Bench::runBenchmarks(argc, argv, reporter);
}
