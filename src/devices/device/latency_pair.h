#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace Kestrova::Quarn {

/// The two latencies that the client is told. One thread at a time writes them, and never waits; any
/// thread reads them. A reader that a write overtakes reads again, so it never pairs the input of one
/// refresh with the output of another.
class LatencyPair {
public:
    struct Frames {
        int64_t input = 0;
        int64_t output = 0;

        bool operator==(const Frames&) const = default;
    };

    Frames load() const {
        for (;;) {
            const uint64_t before = writes.load();
            const Frames frames{input.load(), output.load()};
            if (before % 2 == 0 && writes.load() == before)
                return frames;
            std::this_thread::yield(); // A writer is in the middle, or has just been.
        }
    }

    /// For one writer at a time.
    void store(Frames frames) {
        const uint64_t before = writes.load(std::memory_order_relaxed);
        writes.store(before + 1); // Odd while the pair is half written.
        input.store(frames.input);
        output.store(frames.output);
        writes.store(before + 2);
    }

private:
    std::atomic<uint64_t> writes = 0;
    std::atomic<int64_t> input = 0;
    std::atomic<int64_t> output = 0;
};

} // namespace Kestrova::Quarn
