#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace Kestrova::Quarn {

/// The two latencies that the client is told, kept in one word. One thread at a time writes them and any
/// thread reads them, the processing thread too, and neither waits: so a reader never pairs the input of
/// one refresh with the output of another. Each is kept within 32 bits, which only a driver that
/// reports an absurd latency ever reaches.
class LatencyPair {
public:
    struct Frames {
        int64_t input = 0;
        int64_t output = 0;

        bool operator==(const Frames&) const = default;
    };

    Frames load() const {
        const uint64_t word = packed.load(std::memory_order_acquire);
        return {static_cast<int32_t>(word >> 32), static_cast<int32_t>(word & 0xFFFF'FFFF)};
    }

    void store(Frames frames) {
        packed.store(uint64_t{halfOf(frames.input)} << 32 | halfOf(frames.output), std::memory_order_release);
    }

private:
    static uint32_t halfOf(int64_t frames) {
        return static_cast<uint32_t>(static_cast<int32_t>(std::clamp<int64_t>(frames, INT32_MIN, INT32_MAX)));
    }

    std::atomic<uint64_t> packed = 0;
};

} // namespace Kestrova::Quarn
