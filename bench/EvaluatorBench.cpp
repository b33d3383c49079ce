// The model evaluator: time linear in the number of assignments, the cost of one evaluated
// assignment next to a direct setDynamic (its anchor, measured in the same run), and the cost of
// the debug line of an abandoned assignment with debug logging off and on.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "AllocationCounter.h"
#include "Sample/Node.h"
#include "kelvo.eval/Evaluator.h"
#include "kelvo.testing/ModelBuilder.h"

#include "Sample/SampleRegistration.h"

namespace {

using Kelvo::Core::Any;
using Kelvo::Testing::ModelBuilder;

struct Setup {
    std::shared_ptr<Kelvo::Core::EvaluatorContext> context = std::make_shared<Kelvo::Core::EvaluatorContext>();
    std::shared_ptr<Kelvo::ErrorReporter> errors = std::make_shared<Kelvo::ErrorReporter>();
    ModelBuilder b;
    Setup() { Sample_register_factories(context.get()); }
};

// N Real members, each assigned a literal: the root is a bare object holding N values.
void BM_EvaluateFlatModel(benchmark::State& state) {
    Setup s;
    auto model = s.b.model("Demo::Flat");
    s.b.openBatch();  // the sorted list is written once: setting up stays linear
    for (std::int64_t i = 0; i < state.range(0); ++i)
        s.b.assign(model, {s.b.variable(model, "m" + std::to_string(i), s.b.realType())}, s.b.real(1.5));
    s.b.closeBatch();
    Kelvo::Core::Evaluator evaluator(s.context, s.errors);
    for (auto _ : state) benchmark::DoNotOptimize(evaluator.evalModel(model));
    state.SetComplexityN(state.range(0));
    state.counters["ns/assignment"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EvaluateFlatModel)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// 1000 assignments of a literal to the declared Real field "weight" of a Sample::Node.
constexpr int kAssignments = 1000;

// The anchor: nanoseconds of one direct setDynamic of the same field, the best of a few rounds.
double directSetDynamicNs() {
    using Clock = std::chrono::steady_clock;
    auto node = std::make_shared<Sample::Node>();
    const std::string key = "weight";
    constexpr int kCalls = 200000;
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < kCalls; ++i) node->setDynamic(key, Any(1.5));
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kCalls);
    }
    benchmark::DoNotOptimize(node->weight());
    return best;
}

void BM_EvaluatedRealAssignment(benchmark::State& state) {
    Setup s;
    auto node = s.b.model("Sample::Node");
    auto weight = s.b.variable(node, "weight", s.b.realType());
    auto model = s.b.model("Demo::Heavy", node);
    s.b.openBatch();
    for (int i = 0; i < kAssignments; ++i) s.b.assign(model, {weight}, s.b.real(1.5));
    s.b.closeBatch();
    Kelvo::Core::Evaluator evaluator(s.context, s.errors);
    const double anchorBefore = directSetDynamicNs();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(evaluator.evalModel(model));
    const double elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double anchor = std::min(anchorBefore, directSetDynamicNs());
    const double perAssignment = elapsed / static_cast<double>(state.iterations()) / kAssignments;
    state.counters["ns/assignment"] =
        benchmark::Counter(kAssignments, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["setDynamic_ns"] = anchor;
    state.counters["x_setDynamic"] = perAssignment / anchor;  // goal: at most 10
}
BENCHMARK(BM_EvaluatedRealAssignment);

void BM_DirectSetDynamic(benchmark::State& state) {
    auto node = std::make_shared<Sample::Node>();
    const std::string key = "weight";
    for (auto _ : state) node->setDynamic(key, Any(1.5));
    benchmark::DoNotOptimize(node->weight());
}
BENCHMARK(BM_DirectSetDynamic);

// Assignments abandoned without an error record (a number literal typed Bool), each logging
// its debug line only when the default logger would write it.
void BM_AbandonedAssignment(benchmark::State& state) {
    const bool debugOn = state.range(0) != 0;
    auto previous = spdlog::default_logger();
    auto logger = std::make_shared<spdlog::logger>("bench", std::make_shared<spdlog::sinks::null_sink_mt>());
    logger->set_level(debugOn ? spdlog::level::debug : spdlog::level::info);
    spdlog::set_default_logger(logger);

    Setup s;
    auto node = s.b.model("Sample::Node");
    auto weight = s.b.variable(node, "weight", s.b.realType());
    auto model = s.b.model("Demo::Abandoned", node);
    for (int i = 0; i < kAssignments; ++i) s.b.assign(model, {weight}, s.b.number("1", s.b.boolType()));
    Kelvo::Core::Evaluator evaluator(s.context, s.errors);
    evaluator.evalModel(model);

    std::uint64_t allocations = 0;
    for (auto _ : state) {
        Kelvo::Bench::AllocationScope scope;
        benchmark::DoNotOptimize(evaluator.evalModel(model));
        allocations += scope.count();
    }
    Kelvo::Bench::reportAllocations(state, "allocations/assignment", allocations,
                                    static_cast<double>(state.iterations()) * kAssignments);
    state.counters["ns/assignment"] =
        benchmark::Counter(kAssignments, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    spdlog::set_default_logger(previous);
}
BENCHMARK(BM_AbandonedAssignment)->ArgName("debug")->Arg(0)->Arg(1);

}  // namespace
