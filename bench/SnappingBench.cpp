// Mate snapping over growing models: chains (mates in order, reversed, shuffled), free pairs and
// nested subsystems at 100, 1,000 and 10,000 bodies, on the road a run takes without trace
// logging (Indexed) and, for contrast, on the pass-by-pass road up to 1,000 bodies, beside a
// plain walk over the same models. After the table it prints time(10N) / time(N) per shape:
// about 10 for linear cost, as long as the model's size alone does not slow each access.
//
//   ./build/bench/kelvo_snapping_bench
//   ./build/bench/kelvo_snapping_bench --benchmark_filter=Indexed --benchmark_repetitions=5
//
// Time per body grows with the model's size on a busy machine even where the work does not; the
// instructions of a run tell the work alone (one iteration, only inside Snap::snap):
//   valgrind --tool=callgrind --toggle-collect='Snap::snap*' ./build/bench/kelvo_snapping_bench
//       --benchmark_filter='Indexed/chain/1000$' --benchmark_min_time=0.000001   (one command line)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "AllocationCounter.h"
#include "Physics3D/Bodies/Body.h"
#include "Physics3D/Bodies/Kinematics.h"
#include "Physics3D/Snap.h"
#include "SnapModels.h"
#include "TimeKeepingReporter.h"

namespace {

using namespace Kelvo::Testing;

struct Shape {
    const char* name;
    std::function<SnapLayout(int bodies, std::mt19937_64& rng)> make;
};

const Shape kShapes[] = {
    {"chain", [](int n, auto& rng) { return chainLayout(n, MateOrder::Forward, rng); }},
    {"reversed_chain", [](int n, auto& rng) { return chainLayout(n, MateOrder::Reversed, rng); }},
    {"shuffled_chain", [](int n, auto& rng) { return chainLayout(n, MateOrder::Shuffled, rng); }},
    {"free_pairs", [](int n, auto& rng) { return freePairsLayout(n / 2, rng); }},
    {"nested", [](int n, auto& rng) { return nestedLayout(n / 10, 10, 10, rng); }},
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
        for (const auto& transform : m_model.transforms())
            m_start.push_back({transform, transform->position(), transform->rotation()});
    }

    Physics3D::System* root() const { return m_model.root.get(); }
    std::shared_ptr<Physics3D::System> shared() const { return m_model.root; }

    void reset() {
        for (auto& [transform, position, rotation] : m_start) {
            transform->setDynamic("position", Kelvo::Core::Any(position));
            transform->setDynamic("rotation", Kelvo::Core::Any(rotation));
        }
    }

private:
    struct Start {
        std::shared_ptr<Physics3D::Transform> transform;
        std::shared_ptr<Math::Vec3> position;
        std::shared_ptr<Math::Quat> rotation;
    };
    SnapModelFactory m_factory;
    SnapModel m_model;
    std::vector<Start> m_start;
};

PreparedModel& prepared(const Shape& shape, int bodies) {
    static std::map<std::pair<std::string, int>, std::unique_ptr<PreparedModel>> models;
    auto& model = models[{shape.name, bodies}];
    if (!model) model = std::make_unique<PreparedModel>(shape, bodies);
    return *model;
}

void perBody(benchmark::State& state) {
    state.counters["time/body"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void snapModel(benchmark::State& state, const Shape& shape, Snap::Road road) {
    PreparedModel& model = prepared(shape, static_cast<int>(state.range(0)));
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
        Kelvo::Bench::AllocationScope scope;
        Snap().snap(model.root(), road);
        allocations = scope.count();
    }
    perBody(state);
    // The same for every size when the work per body is constant.
    Kelvo::Bench::reportAllocations(state, "allocs/body", allocations, static_cast<double>(state.range(0)));
}

// For comparison: a walk that reads every body's placement through the model's objects. Its time
// per body shows what the machine's caches make of the model's size alone.
void walkModel(benchmark::State& state, const Shape& shape) {
    PreparedModel& model = prepared(shape, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        std::vector<std::shared_ptr<Physics3D::System>> systems{model.shared()};
        while (!systems.empty()) {
            auto system = std::move(systems.back());
            systems.pop_back();
            for (const auto& body : system->getValues<Physics3D::Bodies::Body>())
                sum += body->kinematics()->local_transform()->position()->x();
            for (auto& subsystem : system->getValues<Physics3D::System>()) systems.push_back(std::move(subsystem));
        }
        benchmark::DoNotOptimize(sum);
    }
    perBody(state);
}

// ---- The console output, followed by time(10N) / time(N) ----

class RatioReporter : public Kelvo::Bench::TimeKeepingReporter {
public:
    void Finalize() override {
        TimeKeepingReporter::Finalize();
        // Group "<road>/<shape>/<bodies>" by road and shape.
        std::map<std::string, std::map<int, double>> bySize;
        for (const auto& [name, time] : cpuTimes()) {
            const auto split = name.rfind('/');
            bySize[name.substr(0, split)][std::stoi(name.substr(split + 1))] = time;
        }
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
    }
};

}  // namespace

int main(int argc, char** argv) {
    for (const Shape& shape : kShapes) {
        benchmark::RegisterBenchmark((std::string("Indexed/") + shape.name).c_str(), snapModel, shape,
                                     Snap::Road::Indexed)
            ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("PassByPass/") + shape.name).c_str(), snapModel, shape,
                                     Snap::Road::PassByPass)
            ->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("Walk/") + shape.name).c_str(), walkModel, shape)
            ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
    }
    RatioReporter reporter;
    return Kelvo::Bench::runBenchmarks(argc, argv, reporter);
}
