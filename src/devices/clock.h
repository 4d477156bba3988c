// Time on the audio paths.
#pragma once

#include <cstdint>

namespace Kestrova::Quarn {

inline constexpr double kNanosecondsPerSecond = 1e9;
inline constexpr double kNanosecondsPerMillisecond = 1e6;

/// A monotonic clock, from the performance counter or else in whole milliseconds. It never waits.
int64_t nowNanoseconds();

/// Raise the resolution of the system's timers to the finest, and restore it. They come in pairs.
void beginTimerResolution();
void endTimerResolution();

/// Truncates toward zero. Rates and times come from drivers, so it saturates, and takes a NaN as 0.
int64_t truncated(double value);

/// How long `frames` last, or 0 for a rate that is not above 0.
inline double secondsOf(int64_t frames, double rate) {
    return rate > 0 ? static_cast<double>(frames) / rate : 0;
}

inline int64_t nanosecondsOf(int64_t frames, double rate) {
    return truncated(secondsOf(frames, rate) * kNanosecondsPerSecond);
}

/// No stop waits longer than this for an audio thread.
inline constexpr int32_t kLongestWaitMs = 1000;

/// How long to wait for `periods` buffers to pass: by the nominal or by the measured period, whichever
/// is the longer, and between 5 ms and `kLongestWaitMs`.
int32_t waitBoundMs(int32_t periods, int32_t frames, double rate, int64_t measuredPeriodNs);

} // namespace Kestrova::Quarn
