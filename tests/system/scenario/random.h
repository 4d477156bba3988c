#pragma once

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <random>

namespace Kestrova::Quarn::Scenario {

/// Draws the same numbers from a seed on every system, which the standard's distributions need not.
class Random {
public:
    explicit Random(uint64_t seed) : engine(seed) {}

    /// Both ends included.
    int32_t between(int32_t low, int32_t high) {
        return low + static_cast<int32_t>(engine() % static_cast<uint64_t>(high - low + 1));
    }
    int32_t below(std::ptrdiff_t count) { return between(0, static_cast<int32_t>(count) - 1); }
    bool oneIn(int32_t count) { return below(count) == 0; }
    bool coin() { return oneIn(2); }

    template <class Value>
    Value pick(std::initializer_list<Value> values) {
        return values.begin()[below(std::ssize(values))];
    }

    /// For another thread.
    Random fork() { return Random(engine()); }

private:
    std::mt19937_64 engine;
};

} // namespace Kestrova::Quarn::Scenario
