#pragma once
// Timing in interleaved rounds: benchmarks run one after another, so a change in the machine's load
// between two of them shows in their ratio. A round instead times the measured code and its anchor
// back to back, in the thread's CPU time, and the median of the rounds' ratios stands for the pair.

#include <algorithm>
#include <vector>

#include <time.h>

namespace Kelvo::Bench {

inline double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The CPU time of `runs` timed calls of `timed`, each after an untimed `untimed`, with one
// untimed warm-up call of both first.
template <typename Untimed, typename Timed>
double timeRuns(int runs, Untimed untimed, Timed timed) {
    untimed();
    timed();
    double seconds = 0;
    for (int run = 0; run < runs; ++run) {
        untimed();
        const double start = threadSeconds();
        timed();
        seconds += threadSeconds() - start;
    }
    return seconds / runs;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace Kelvo::Bench
