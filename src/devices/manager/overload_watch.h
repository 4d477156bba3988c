#pragma once

#include <atomic>
#include <cstdint>

namespace Kestrova::Quarn {

/// Holds each direct block against its period. The processing thread measures, and the timer collects.
///
/// On a single processor a real-time thread that fills its whole period leaves the machine frozen.
/// There the watch cuts the client off after ten long blocks in a row.
class OverloadWatch {
public:
    explicit OverloadWatch(uint32_t usableProcessors) : overloadFactor(usableProcessors == 1 ? 0.85 : 1.0) {}

    void measure(int64_t elapsedNs, int64_t nominalPeriodNs) {
        if (nominalPeriodNs <= 0)
            return;
        if (elapsedNs > nominalPeriodNs)
            overloadDetected = true;
        if (overloadFactor >= 1.0)
            return;

        const bool isLong =
            static_cast<double>(elapsedNs) > static_cast<double>(nominalPeriodNs) * overloadFactor;
        overloadCount = isLong ? overloadCount + 1 : 0;
        if (overloadCount == kLongBlocksToStop) {
            overloadCount = 0;
            stopRequested = true;
        }
    }

    /// From the cut-off until `reset`: the client is not called, and the timer is to stop the manager.
    bool isProcessingDisabled() const { return stopRequested; }
    bool isStopRequested() const { return stopRequested; }

    /// Whether a block was too long since the last time of asking.
    bool takeOverload() { return overloadDetected.exchange(false); }

    /// At a stop. The run of long blocks goes on into the next start.
    void reset() {
        overloadDetected = false;
        stopRequested = false;
    }

private:
    static constexpr int32_t kLongBlocksToStop = 10;

    const double overloadFactor;
    int32_t overloadCount = 0; ///< The processing thread's own.
    std::atomic<bool> overloadDetected = false;
    std::atomic<bool> stopRequested = false;
};

} // namespace Kestrova::Quarn
