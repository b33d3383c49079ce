// Generated model classes: allocations per object made by a factory, and the cost of
// dispatch by name next to the typed accessor.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "Sample/Tree/Seed.h"
#include "kelvo.eval/EvaluatorContext.h"

#include "Sample/SampleRegistration.h"

namespace {

using Kelvo::Core::Any;

const Kelvo::Core::EvaluatorContext& sampleContext() {
    static Kelvo::Core::EvaluatorContext context = [] {
        Kelvo::Core::EvaluatorContext c;
        Sample_register_factories(&c);
        return c;
    }();
    return context;
}

// Every object made by a factory is one allocation: object and reference count together,
// with the type list shared by the class.
void BM_FactoryCreate(benchmark::State& state, const char* key) {
    Kelvo::Core::FactoryMethod factory = *sampleContext().lookup(key);
    factory();  // the class's type list is built once, by the first object
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        Kelvo::Bench::AllocationScope scope;
        Kelvo::Core::ObjectPtr object = factory();
        allocations += scope.count();
        benchmark::DoNotOptimize(object);
    }
    double perObject = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["allocations/object"] = perObject;
    if (perObject != 1.0) state.SkipWithError("a factory made more than one allocation per object");
}
BENCHMARK_CAPTURE(BM_FactoryCreate, Point, "Sample::Point");
BENCHMARK_CAPTURE(BM_FactoryCreate, Node, "Sample::Node");
BENCHMARK_CAPTURE(BM_FactoryCreate, Seed, "Sample::Tree::Seed");

// "weight" is declared by Sample::Node, the top of the five-class chain under Seed.
void BM_SeedWeightAccessor(benchmark::State& state) {
    auto seed = std::make_shared<Sample::Tree::Seed>();
    for (auto _ : state) benchmark::DoNotOptimize(seed->weight());
}
BENCHMARK(BM_SeedWeightAccessor);

void BM_SeedWeightGetDynamic(benchmark::State& state) {
    auto seed = std::make_shared<Sample::Tree::Seed>();
    const std::string key = "weight";
    for (auto _ : state) benchmark::DoNotOptimize(seed->getDynamic(key));
}
BENCHMARK(BM_SeedWeightGetDynamic);

void BM_SeedWeightSetDynamic(benchmark::State& state) {
    auto seed = std::make_shared<Sample::Tree::Seed>();
    const std::string key = "weight";
    for (auto _ : state) seed->setDynamic(key, Any(1.5));
    benchmark::DoNotOptimize(seed->weight());
}
BENCHMARK(BM_SeedWeightSetDynamic);

}  // namespace
