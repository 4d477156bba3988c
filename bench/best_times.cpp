/*
 * Feeds Google Benchmark a set of default options ahead of the caller's, runs the registered
 * benchmarks through a reporter that folds the repetitions of each into one minimum, and returns
 * the resulting map.
 */
#include "best_times.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace Kestrova::Bench {
namespace {

class BestTimeReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override {
        PrintBasicContext(&GetOutputStream(), context);
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            // The accumulated time is in seconds over all iterations: 0.002 s in 1000 iterations
            // gives 2000 ns.
            const double nanoseconds = run.real_accumulated_time * 1e9 / run.iterations;
            // The first repetition seeds the entry with its own time; a default of zero would win
            // every later minimum.
            double& best = times.try_emplace(run.run_name.function_name, nanoseconds).first->second;
            best = std::min(best, nanoseconds);
        }
    }

    BestTimes times;
};

} // namespace

BestTimes measureBestTimes(int argc, char** argv) {
    // The caller's options come later, so they win.
    std::string defaults[] = {"--benchmark_min_time=0.002", "--benchmark_repetitions=30",
                              "--benchmark_enable_random_interleaving=true"};
    // The pointers refer into `defaults` and `argv`, and `argv[0]` must exist.
    std::vector<char*> arguments{argv[0]};
    for (std::string& option : defaults)
        arguments.push_back(option.data());
    arguments.insert(arguments.end(), argv + 1, argv + argc);

    int count = static_cast<int>(arguments.size());
    // Removes the options it recognises and lowers `count`, so the check below sees just the
    // leftovers.
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        std::exit(EXIT_FAILURE);

    BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.times;
}

} // namespace Kestrova::Bench
