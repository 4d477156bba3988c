// The short fades with which the output begins and ends.
#pragma once

#include "devices/clock.h"
#include "dsp/splitters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Kestrova::Quarn {

/// A linear ramp of the gain. One thread at a time uses it.
class Fade {
public:
    static constexpr double kMilliseconds = 5;
    /// The ramp kernel works on this many samples at a time.
    static constexpr int32_t kStride = 4;

    /// The length of a fade, rounded up to whole strides.
    static int32_t samplesFor(double rate, double milliseconds = kMilliseconds) {
        const int64_t strides = truncated(std::ceil(rate * milliseconds / (1000 * kStride)));
        return static_cast<int32_t>(std::clamp<int64_t>(strides, 0, INT32_MAX / kStride)) * kStride;
    }

    static Fade in(int32_t samples) { return {0, stepFor(samples), samples, samples, false}; }

    /// The fade-out that follows on this fade-in. It retraces one that is not over yet, by that one's own
    /// length: `samples` is another when the rate has changed meanwhile.
    Fade turned(int32_t samples) const {
        if (isOver())
            return {1, -stepFor(samples), samples, samples, true};
        return {gain, -increment, length, length - remaining, true};
    }

    bool isOver() const { return remaining <= 0; }

    /// Fades one port's block. After a fade to silence, the rest of the block is silence.
    template <class Sample>
    void apply(DSP::ISplitter<Sample>& kernels, Sample* samples, int32_t frames) const {
        constexpr double kInaudible = 0.001;
        const int32_t faded = std::min(remaining, frames);
        const int32_t bulk = faded - faded % kStride;
        if (bulk > 0)
            kernels.splitWithGainRamp(bulk, bulk, samples, samples, nullptr, nullptr, nullptr, 0, gain,
                                      increment);

        float reached = gain + static_cast<float>(bulk) * increment;
        for (int32_t i = bulk; i < faded; ++i, reached += increment)
            samples[i] *= reached;
        if (reached < kInaudible)
            std::fill(samples + faded, samples + frames, Sample{});
    }

    /// Moves on by one block, after every port had it applied.
    void advance(int32_t frames) {
        const int32_t faded = std::min(remaining, frames);
        remaining -= faded;
        gain += increment * static_cast<float>(faded);
    }

    float gain = 0;
    float increment = 0;
    int32_t length = 0; ///< In samples, from silence to the full level.
    int32_t remaining = 0;
    bool isFalling = false;

private:
    static float stepFor(int32_t samples) { return 1 / static_cast<float>(std::max(samples, 1)); }
};

} // namespace Kestrova::Quarn
