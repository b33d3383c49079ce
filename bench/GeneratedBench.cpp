// Generated model classes: creating and dropping objects against one zeroed allocation of the
// same size, listing an object's entries, and dispatch by name next to the typed accessor.
// After the table it prints the creation time of the deepest chain over its anchor.
//
//   ./build/bench/kelvo_generated_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//   ./build/bench/kelvo_generated_bench_allocations   (allocations per object and per listing)

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <string>

#include "AllocationCounter.h"
#include "Sample/Node.h"
#include "Sample/Point.h"
#include "Sample/Tree/Branch.h"
#include "Sample/Tree/Leaf.h"
#include "Sample/Tree/Seed.h"
#include "TimeKeepingReporter.h"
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

// ---- Creating and dropping ----

// The anchor: what a factory's allocation costs by itself. make_shared puts a block of Seed's
// size and alignment beside its reference count, as the factory does, and zeroes it.
struct alignas(Sample::Tree::Seed) SeedSizedBlock {
    unsigned char bytes[sizeof(Sample::Tree::Seed)];
};

void BM_CreateZeroedBlock(benchmark::State& state) {
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        Kelvo::Bench::AllocationScope scope;
        auto block = std::make_shared<SeedSizedBlock>();
        benchmark::DoNotOptimize(block);
        allocations += scope.count();
    }
    Kelvo::Bench::reportAllocations(state, "allocations/object", allocations, static_cast<double>(state.iterations()),
                                    1);
}
BENCHMARK(BM_CreateZeroedBlock)->Name("Create/ZeroedBlockOfSeedSize");

// Every object made by a factory is one allocation: object and reference count together,
// with the type list shared by the class.
void BM_FactoryCreate(benchmark::State& state, const char* key) {
    Kelvo::Core::FactoryMethod factory = *sampleContext().lookup(key);
    factory();  // the class's type list is built once, by the first object
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        Kelvo::Bench::AllocationScope scope;
        Kelvo::Core::ObjectPtr object = factory();
        benchmark::DoNotOptimize(object);
        allocations += scope.count();
    }
    Kelvo::Bench::reportAllocations(state, "allocations/object", allocations, static_cast<double>(state.iterations()),
                                    1);
}
BENCHMARK_CAPTURE(BM_FactoryCreate, Point, "Sample::Point")->Name("Create/Point");
BENCHMARK_CAPTURE(BM_FactoryCreate, Node, "Sample::Node")->Name("Create/Node");
BENCHMARK_CAPTURE(BM_FactoryCreate, Seed, "Sample::Tree::Seed")->Name("Create/Seed");

// ---- Listing ----

std::shared_ptr<Sample::Point> point(double x, double y) {
    auto p = std::make_shared<Sample::Point>();
    p->setDynamic("x", Any(x));
    p->setDynamic("y", Any(y));
    return p;
}

// A seed with every field of its chain set: scalars, strings, objects and lists.
std::shared_ptr<Sample::Tree::Seed> filledSeed() {
    auto seed = std::make_shared<Sample::Tree::Seed>();
    seed->setDynamic("label", Any("seed"));
    seed->setDynamic("weight", Any(2.5));
    seed->setDynamic("enabled", Any(true));
    seed->setDynamic("parent", Any(std::make_shared<Sample::Tree::Branch>()));
    seed->setDynamic("tip", Any(point(1, 2)));
    seed->setDynamic("children", Any(std::vector<Any>{Any(std::make_shared<Sample::Tree::Leaf>()),
                                                      Any(std::make_shared<Sample::Tree::Leaf>())}));
    seed->setDynamic("samples", Any(std::vector<Any>{Any(1.0), Any(2.0), Any(3.0)}));
    seed->setDynamic("ids", Any(std::vector<Any>{Any(1), Any(2)}));
    seed->setDynamic("Depth", Any(3.0));
    seed->setDynamic("anchor", Any(point(3, 4)));
    seed->setDynamic("colour", Any("green"));
    return seed;
}

// One extractEntriesTo into a list that keeps its capacity between listings.
void BM_ListEntries(benchmark::State& state, std::shared_ptr<Kelvo::Core::Object> object) {
    Kelvo::Core::EntryList entries;
    object->extractEntriesTo(entries);
    const std::size_t count = entries.size();
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        entries.clear();
        Kelvo::Bench::AllocationScope scope;
        object->extractEntriesTo(entries);
        benchmark::DoNotOptimize(entries.data());
        allocations += scope.count();
    }
    state.counters["entries"] = static_cast<double>(count);
    Kelvo::Bench::reportAllocations(state, "allocations/listing", allocations, static_cast<double>(state.iterations()));
}
BENCHMARK_CAPTURE(BM_ListEntries, Point, point(1, 2))->Name("List/Point");
BENCHMARK_CAPTURE(BM_ListEntries, Seed, filledSeed())->Name("List/Seed");

// ---- Dispatch by name ----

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

class RatioReporter : public Kelvo::Bench::TimeKeepingReporter {
public:
    void Finalize() override {
        TimeKeepingReporter::Finalize();
        std::printf("\n");
        printRatio("Create/Seed over one zeroed allocation of its size", "Create/Seed", "Create/ZeroedBlockOfSeedSize",
                   1.3);
    }
};

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    return Kelvo::Bench::runBenchmarks(argc, argv, reporter);
}
