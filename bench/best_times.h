// Runs benchmarks so that they can be compared on a busy machine.
#pragma once

#include <map>
#include <string>

namespace Kestrova::Bench {

/// Nanoseconds for one iteration, by the benchmark's name.
using BestTimes = std::map<std::string, double>;

/// Runs the registered benchmarks in many short repetitions, in random order, and keeps the best of
/// each: other work on the machine only ever adds time. Takes the options of Google Benchmark, and
/// ends the program on any other.
BestTimes measureBestTimes(int argc, char** argv);

} // namespace Kestrova::Bench
