// The model evaluator: time linear in the number of assignments, the cost of one evaluated
// assignment next to a direct setDynamic, and the cost of the debug line of an abandoned
// assignment with debug logging off and on.

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "AllocationCounter.h"
#include "Sample/Node.h"
#include "kelvo.eval/Evaluator.h"
#include "kelvo.eval/testing/ModelBuilder.h"

extern "C" void Sample_register_factories(void* context);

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
    for (std::int64_t i = 0; i < state.range(0); ++i)
        s.b.assign(model, {s.b.variable(model, "m" + std::to_string(i), s.b.realType())}, s.b.real(1.5));
    Kelvo::Core::Evaluator evaluator(s.context, s.errors);
    for (auto _ : state) benchmark::DoNotOptimize(evaluator.evalModel(model));
    state.SetComplexityN(state.range(0));
    state.counters["ns/assignment"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                         benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}
BENCHMARK(BM_EvaluateFlatModel)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// 1000 assignments of a literal to the declared Real field "weight" of a Sample::Node.
constexpr int kAssignments = 1000;

void BM_EvaluatedRealAssignment(benchmark::State& state) {
    Setup s;
    auto node = s.b.model("Sample::Node");
    auto weight = s.b.variable(node, "weight", s.b.realType());
    auto model = s.b.model("Demo::Heavy", node);
    for (int i = 0; i < kAssignments; ++i) s.b.assign(model, {weight}, s.b.real(1.5));
    Kelvo::Core::Evaluator evaluator(s.context, s.errors);
    for (auto _ : state) benchmark::DoNotOptimize(evaluator.evalModel(model));
    state.counters["ns/assignment"] = benchmark::Counter(
        kAssignments, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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
    state.counters["ns/assignment"] = benchmark::Counter(
        kAssignments, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    spdlog::set_default_logger(previous);
}
BENCHMARK(BM_AbandonedAssignment)->ArgName("debug")->Arg(0)->Arg(1);

}  // namespace
