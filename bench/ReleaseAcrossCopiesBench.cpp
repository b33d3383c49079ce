// Dropping objects that come from two copies of the runtime (each in a library of its own, as
// each Python module carries one, the copies met): a chain whose links switch copies at every
// link, beside the same number of objects held side by side in one list. Both are dropped far
// down the stack, where every drop frees iteratively and hands over across the copies; the time
// per object of the chain should stay within 1.5 times that of the objects side by side.
//
//   ./build/bench/kelvo_release_across_copies_bench --benchmark_repetitions=5
//   --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "ReleaseCopy.h"
#include "kelvo.testing/FarDown.h"

namespace {

using Kelvo::Testing::ReleaseCopy;

constexpr int kObjects = 10000;

// Both copies, the second met with the first.
struct Copies {
    Copies() { b.meet(a.meetingPoint()); }
    const ReleaseCopy& a = Kelvo::Testing::loadReleaseCopy(KELVO_RELEASE_COPY_A);
    const ReleaseCopy& b = Kelvo::Testing::loadReleaseCopy(KELVO_RELEASE_COPY_B);
    const ReleaseCopy& maker(int i) const { return i % 2 ? b : a; }
};
const Copies& copies() {
    static const Copies loaded;
    return loaded;
}

// Times the drop of what make builds, per object.
void timeDrops(benchmark::State& state, std::shared_ptr<void> (*make)()) {
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<void> made = make();
        state.ResumeTiming();
        Kelvo::Testing::farDown([&] { made.reset(); });
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

std::shared_ptr<void> chainSwitchingAtEveryLink() {
    std::shared_ptr<void> head;
    for (int i = 0; i < kObjects; ++i) head = copies().maker(i).nodeHolding(std::move(head));
    return head;
}

std::shared_ptr<void> sideBySide() {
    std::vector<std::shared_ptr<void>> nodes;
    for (int i = 1; i < kObjects; ++i) nodes.push_back(copies().maker(i).nodeHolding(nullptr));
    return copies().a.nodeHoldingEach(nodes);
}

void BM_DropAChainSwitchingCopiesAtEveryLink(benchmark::State& state) { timeDrops(state, &chainSwitchingAtEveryLink); }
void BM_DropTheSameObjectsSideBySide(benchmark::State& state) { timeDrops(state, &sideBySide); }
BENCHMARK(BM_DropAChainSwitchingCopiesAtEveryLink);
BENCHMARK(BM_DropTheSameObjectsSideBySide);

}  // namespace
