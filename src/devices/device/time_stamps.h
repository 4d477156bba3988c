#pragma once

#include <array>
#include <cstdint>

namespace Kestrova::Quarn {

/// When the driver switched its buffers, and at which sample. -1 means none.
struct TimeStamp {
    int64_t systemTimeNs = -1;
    int64_t samplePosition = -1;
};

/// The driver's latest time stamps, and the test of whether they have settled. A driver that has just
/// started often delivers its first buffers in a burst, and aligning on those would be in vain.
/// It belongs to the driver's thread.
class TimeStamps {
public:
    void push(TimeStamp stamp);
    const TimeStamp& latest() const { return ring[index]; }

    /// Begins anew: no stamp is the latest.
    void restart();

    /// Whether the last two stamps are about `expectedNs` apart, or have been on average. `relaxed`
    /// allows a tenth of the period either way, as does a period above 10 ms; otherwise it is 1 ms.
    bool checkPeriod(int64_t expectedNs, bool relaxed);

private:
    static constexpr int32_t kRingSize = 5;

    struct Smoother {
        static constexpr double kAlpha = 0.5;

        double update(double sample);

        bool initialized = false;
        double value = 0;
    };

    bool checkRatio(double ratio);
    bool checkDeviation(int64_t deviationNs);

    std::array<TimeStamp, kRingSize> ring;
    int32_t index = 0;
    Smoother smoother;
};

} // namespace Kestrova::Quarn
