#pragma once
// The console output of Google Benchmark, keeping the CPU time of each benchmark for a summary
// printed after the table. With --benchmark_repetitions the median stands for the benchmark.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "AllocationCounter.h"

namespace Kelvo::Bench {

class TimeKeepingReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal.
    TimeKeepingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string& args = run.run_name.args;
            const std::string name = run.run_name.function_name + (args.empty() ? "" : "/" + args);
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median) m_medians.insert(name);
            if (median || (run.run_type == Run::RT_Iteration && !m_medians.count(name)))
                m_cpuTime[name] = run.GetAdjustedCPUTime();
        }
    }

protected:
    // CPU time per iteration by benchmark name and arguments ("Indexed/chain/1000").
    const std::map<std::string, double>& cpuTimes() const { return m_cpuTime; }

    // Prints "<label>: <time of name / time of anchor> (goal: at most <goal>)"; nothing when
    // either benchmark did not run, or in a counting program, whose times include the counting.
    void printRatio(const char* label, const std::string& name, const std::string& anchor, double goal) const {
        if (kCountsAllocations) return;
        auto measured = m_cpuTime.find(name), anchored = m_cpuTime.find(anchor);
        if (measured == m_cpuTime.end() || anchored == m_cpuTime.end()) return;
        std::printf("%s: %.2f (goal: at most %.2f)\n", label, measured->second / anchored->second, goal);
    }

private:
    std::map<std::string, double> m_cpuTime;
    std::set<std::string> m_medians;
};

// The main program of a benchmark with its own reporter: reads the command line, runs the
// benchmarks it selects and reports through `reporter`.
inline int runBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace Kelvo::Bench
