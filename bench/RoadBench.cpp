// The whole road a host runs for the example's six-axis manipulator: evaluate the model
// (evalModel), initialise the graph (triggerOnInit, which snaps the arm's links) and drop it,
// beside KDL's forward kinematics of all six links of the same arm. After the table it prints the
// road's time over KDL's and each phase's share of the road, both from interleaved rounds in the
// thread's CPU time. KDL's angles change on every call: a KDL joint answers a repeated angle from
// its cache, which a moving arm never hits.
//
//   ./build/bench/kelvo_road_bench
//   taskset -c 3 ./build/bench/kelvo_road_bench --benchmark_filter=RoadRounds
//   ./build/bench/kelvo_road_bench_allocations        (allocations per road and per phase)
//
// Instructions of one road, after a warm-up that is not counted:
//   valgrind --tool=callgrind --toggle-collect='*roadOnce*' ./build/bench/kelvo_road_bench
//       --benchmark_filter='Road/whole$' --benchmark_min_time=0.000001   (one command line)
// and per phase the same with --toggle-collect='*evaluateArm*', '*initialiseArm*' or '*dropArm*'
// (each called once in the road). The drop alone, from where the road drops the arm or from more
// than 64 KiB further down the stack, where every drop frees iteratively from its start:
//   valgrind --tool=callgrind --toggle-collect='*dropArm*' ./build/bench/kelvo_road_bench
//       --benchmark_filter='Road/drop/far_down$' --benchmark_min_time=0.000001   (or Road/drop/near)
// Each counts one drop of an arm that is evaluated and initialised just before it, after the first
// road (which draws the thread's floor) and no other drop.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "AllocationCounter.h"
#include "KdlArm.h"
#include "RoundTimer.h"
#include "TimeKeepingReporter.h"
#include "kelvo.error/ErrorReporter.h"
#include "kelvo.eval/Evaluator.h"
#include "kelvo.testing/RoboticsContext.h"
#include "kelvo.testing/SixAxisManipulatorModel.h"

namespace {

using Kelvo::Core::ObjectPtr;

// Allocations made in each phase of the roads run so far (counted by the counting program only).
struct PhaseAllocations {
    std::uint64_t evaluate = 0, initialise = 0, drop = 0;
};

// What a host keeps from road to road: the declared arm, the context and one evaluator.
class Host {
public:
    Host()
        : m_arm(m_builder), m_evaluator(Kelvo::Testing::roboticsContext(), std::make_shared<Kelvo::ErrorReporter>()) {
        // The first road makes what every later one finds (the const models' instances, the
        // literals' readings). It is left out of every figure, and so it takes none of the
        // functions that an instruction count is taken of.
        ObjectPtr arm = m_evaluator.evalModel(m_arm.arm);
        if (!arm) throw std::runtime_error("the arm does not evaluate");
        arm->triggerOnInit();
    }

    // The phases, out of line so that an instruction count can be taken of each.
    [[gnu::noinline]] ObjectPtr evaluateArm() { return m_evaluator.evalModel(m_arm.arm); }
    [[gnu::noinline]] static void initialiseArm(const ObjectPtr& arm) { arm->triggerOnInit(); }
    [[gnu::noinline]] static void dropArm(ObjectPtr& arm) { arm.reset(); }

    [[gnu::noinline]] void roadOnce(PhaseAllocations& allocations) {
        Kelvo::Bench::AllocationScope evaluating;
        ObjectPtr arm = evaluateArm();
        allocations.evaluate += evaluating.count();
        Kelvo::Bench::AllocationScope initialising;
        initialiseArm(arm);
        allocations.initialise += initialising.count();
        Kelvo::Bench::AllocationScope dropping;
        dropArm(arm);
        allocations.drop += dropping.count();
    }

private:
    Kelvo::Testing::ModelBuilder m_builder{"arm.kv"};
    Kelvo::Testing::SixAxisManipulatorModel m_arm;
    Kelvo::Core::Evaluator m_evaluator;
};

Host& host() {
    static Host host;
    return host;
}

// The road, one arm per iteration; the counting program counts each phase's allocations.
void wholeRoad(benchmark::State& state) {
    Host& road = host();
    PhaseAllocations allocations;
    for (auto _ : state) road.roadOnce(allocations);
    const double roads = static_cast<double>(state.iterations());
    Kelvo::Bench::reportAllocations(state, "allocs/road",
                                    allocations.evaluate + allocations.initialise + allocations.drop, roads);
    Kelvo::Bench::reportAllocations(state, "allocs/evaluate", allocations.evaluate, roads);
    Kelvo::Bench::reportAllocations(state, "allocs/initialise", allocations.initialise, roads);
    Kelvo::Bench::reportAllocations(state, "allocs/drop", allocations.drop, roads);
}

// A drop from a frame 96 KiB below the caller's: more than 64 KiB below the top of the stack.
[[gnu::noinline]] void fromFarDown(ObjectPtr& arm) {
    volatile char* below = static_cast<char*>(__builtin_alloca(96 * 1024));
    below[0] = 0;
    Host::dropArm(arm);
}

// The drop alone, one freshly initialised arm per iteration (its evaluation and initialisation
// are not timed), from where the road drops it or far down.
void dropOnly(benchmark::State& state, bool farDown) {
    Host& road = host();
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ObjectPtr arm = road.evaluateArm();
        Host::initialiseArm(arm);
        state.ResumeTiming();
        Kelvo::Bench::AllocationScope dropping;
        if (farDown) {
            fromFarDown(arm);
        } else {
            Host::dropArm(arm);
        }
        allocations += dropping.count();
    }
    Kelvo::Bench::reportAllocations(state, "allocs/drop", allocations, static_cast<double>(state.iterations()));
}

// KDL 1.5's recursive forward kinematics of the same chain, every link, angles changing per call.
void kdlArm(benchmark::State& state) {
    Kelvo::Bench::KdlArm kdl;
    for (auto _ : state) benchmark::DoNotOptimize(kdl.forwardKinematics().data());
}

// ---- Interleaved rounds ----
//
// Each round times kRoads whole roads one after another, then the same number of arms phase by
// phase (all evaluated, then all initialised, then all dropped), then KDL's forward kinematics
// kRoads * kKdlPerRoad times in one stretch; the medians of the rounds are reported.

constexpr int kRounds = 25, kRoads = 16, kKdlPerRoad = 50;

struct RoadFigures {
    double road = 0, kdl = 0, ratio = 0;            // medians: ns per road, ns per forward kinematics
    double evaluate = 0, initialise = 0, drop = 0;  // medians: ns per arm
};
RoadFigures& roadFigures() {
    static RoadFigures figures;
    return figures;
}

void roadRounds(benchmark::State& state) {
    using Kelvo::Bench::threadSeconds;
    using Kelvo::Bench::timeRuns;
    Host& road = host();
    Kelvo::Bench::KdlArm kdl;
    std::vector<double> roads, kdls, ratios, evaluates, initialises, drops;
    PhaseAllocations uncounted;
    std::vector<ObjectPtr> arms(kRoads);
    // The seconds one call of `phase` takes per arm.
    auto perArm = [&](auto phase) {
        const double start = threadSeconds();
        for (ObjectPtr& arm : arms) phase(arm);
        return (threadSeconds() - start) / kRoads;
    };
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const double whole = timeRuns(
                                     1, [] {},
                                     [&] {
                                         for (int r = 0; r < kRoads; ++r) road.roadOnce(uncounted);
                                     }) /
                                 kRoads;
            evaluates.push_back(perArm([&](ObjectPtr& arm) { arm = road.evaluateArm(); }));
            initialises.push_back(perArm([](ObjectPtr& arm) { Host::initialiseArm(arm); }));
            drops.push_back(perArm([](ObjectPtr& arm) { Host::dropArm(arm); }));
            // One timed stretch: a single forward kinematics is too short to time alone.
            const double forward = timeRuns(
                                       1, [] {},
                                       [&] {
                                           for (int run = 0; run < kRoads * kKdlPerRoad; ++run)
                                               benchmark::DoNotOptimize(kdl.forwardKinematics().data());
                                       }) /
                                   (kRoads * kKdlPerRoad);
            roads.push_back(whole);
            kdls.push_back(forward);
            ratios.push_back(whole / forward);
        }
    }
    using Kelvo::Bench::median;
    roadFigures() = {1e9 * median(roads),     1e9 * median(kdls),        median(ratios),
                     1e9 * median(evaluates), 1e9 * median(initialises), 1e9 * median(drops)};
    state.counters["ratio"] = roadFigures().ratio;
}

class RoadReporter : public Kelvo::Bench::TimeKeepingReporter {
public:
    void Finalize() override {
        TimeKeepingReporter::Finalize();
        const RoadFigures& f = roadFigures();
        if (f.ratio <= 0) return;
        const double phases = f.evaluate + f.initialise + f.drop;
        std::printf(
            "\nSix-axis arm, the host's road: %.0f ns, KDL forward kinematics %.0f ns, ratio %.1f"
            " (median of %d interleaved rounds)\n",
            f.road, f.kdl, f.ratio, kRounds);
        std::printf("  evaluation %.0f ns (%.0f%%), initialisation %.0f ns (%.0f%%), drop %.0f ns (%.0f%%)\n",
                    f.evaluate, 100 * f.evaluate / phases, f.initialise, 100 * f.initialise / phases, f.drop,
                    100 * f.drop / phases);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("Road/whole", wholeRoad)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Road/drop/near", dropOnly, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Road/drop/far_down", dropOnly, true)->Unit(benchmark::kMicrosecond);
    // Times only: the counting program, whose times include the counting, leaves these out.
    if (!Kelvo::Bench::kCountsAllocations) {
        benchmark::RegisterBenchmark("Road/kdl_fk", kdlArm);
        benchmark::RegisterBenchmark("RoadRounds", roadRounds)->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    RoadReporter reporter;
    return Kelvo::Bench::runBenchmarks(argc, argv, reporter);
}
