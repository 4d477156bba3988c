// Four float32 lanes, and the walk over a buffer that the SSE kernels share.
#pragma once

#include "dsp/generic/loops.h"

#include <emmintrin.h>

namespace Kestrova::DSP::Sse {

using Baseline::Index;

/// The operators `+` and `*` work lane by lane.
using Lanes = __m128;
inline constexpr Index kLanes = 4;

/// Four frames of a buffer, at any address.
struct Group {
    Index first;

    Lanes load(const float* buffer) const { return _mm_loadu_ps(buffer + first); }
    void store(float* buffer, Lanes lanes) const { _mm_storeu_ps(buffer + first, lanes); }
};

/// One frame, which a load repeats in every lane.
struct Single {
    Index first;

    Lanes load(const float* buffer) const { return _mm_load1_ps(buffer + first); }
    void store(float* buffer, Lanes lanes) const { _mm_store_ss(buffer + first, lanes); }
};

/// Runs `body` on blocks of two `Group`s, then on a `Single` for each frame that remains.
template <class Body>
[[gnu::always_inline]] inline void forEachGroup(Index count, Body body) {
    Index i = 0;
    for (; i + 2 * kLanes <= count; i += 2 * kLanes) {
        body(Group{i});
        body(Group{i + kLanes});
    }
    for (; i < count; ++i)
        body(Single{i});
}

inline void scale(Index count, const float* src, float* dst, float gain) {
    forEachGroup(count, [=](auto at) { at.store(dst, at.load(src) * gain); });
}

/// The largest magnitude that each lane has seen, or the value it started from.
class LanePeak {
public:
    explicit LanePeak(float start) : maxima(_mm_set1_ps(start)) {}

    /// Of an unordered pair the maximum is the second, so a NaN sample displaces nothing.
    void add(Lanes samples) {
        maxima = _mm_max_ps(_mm_and_ps(samples, _mm_castsi128_ps(_mm_set1_epi32(INT32_MAX))), maxima);
    }

    float value() const {
        const Lanes halves = _mm_max_ps(maxima, _mm_movehl_ps(maxima, maxima));
        return Baseline::larger(halves[0], halves[1]);
    }

private:
    Lanes maxima;
};

} // namespace Kestrova::DSP::Sse
