// A gain ramp with the bits of a running sum, without waiting for one addition after another.
#pragma once

#include "dsp/generic/fused_multiply_add.h"
#include "dsp/generic/loops.h"

#ifdef __AVX2__
#include <immintrin.h>
#endif

namespace Kestrova::DSP::QUARN_DSP_BUILD {

#ifdef __AVX2__

inline constexpr Index kRampGroup = 8;
/// As far as a float32 counts exactly.
inline constexpr Index kMostGuessedFrames = 1 << 24;

inline void scaleGroup(const float* src, float* dst, __m256 gains) {
    _mm256_storeu_ps(dst, _mm256_loadu_ps(src) * gains);
}

inline void scaleGroup(const double* src, double* dst, __m256 gains) {
    _mm256_storeu_pd(dst, _mm256_loadu_pd(src) * _mm256_cvtps_pd(_mm256_castps256_ps128(gains)));
    _mm256_storeu_pd(dst + 4, _mm256_loadu_pd(src + 4) * _mm256_cvtps_pd(_mm256_extractf128_ps(gains, 1)));
}

/// Between two powers of two, rounding makes a running sum move by the same `step` each time. This
/// guesses a group of gains from that, and proves the guess by making all their additions at once.
/// It ramps groups until a guess fails, and answers the number of frames done.
template <class Sample>
Index rampWhileSteady(Index count, const Sample* src, Sample* dst, float& gain, float increment, float step) {
    const __m256 start = _mm256_set1_ps(gain), steps = _mm256_set1_ps(step);
    __m256 frames = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    const Index limit = smaller(count, kMostGuessedFrames);
    Index done = 0;
    for (; done + kRampGroup <= limit; done += kRampGroup, frames += kRampGroup) {
        // One frame's gain `after` its addition is, by the same arithmetic, the next one's `before`.
        const __m256 before = _mm256_fmadd_ps(frames, steps, start);
        const __m256 after = _mm256_fmadd_ps(frames + 1, steps, start);
        const __m256 gains = before + increment;
        if (_mm256_movemask_ps(_mm256_cmp_ps(gains, after, _CMP_NEQ_UQ)) != 0)
            break;
        scaleGroup(src + done, dst + done, gains);
    }
    // The last `after`, computed afresh so that the next addition need not wait for the vectors.
    if (done > 0)
        gain = fusedMultiplyAdd(static_cast<float>(done), step, gain);
    return done;
}

#endif

/// Adds `increment` to `gain` before each frame. Answers the gain reached. `dst` may be `src`.
template <class Sample>
float runRamp(Index count, const Sample* src, Sample* dst, float gain, float increment) {
    Index i = 0;
#ifdef __AVX2__
    // With an increment of zero, a guess could have the wrong one of the two zeros.
    while (increment != 0 && i + kRampGroup <= count) {
        float previous = gain;
        for (Index k = 0; k < kRampGroup; ++k, ++i) {
            previous = gain;
            dst[i] = src[i] * (gain += increment);
        }
        i += rampWhileSteady(count - i, src + i, dst + i, gain, increment, gain - previous);
    }
#endif
    for (; i < count; ++i)
        dst[i] = src[i] * (gain += increment);
    return gain;
}

} // namespace Kestrova::DSP::QUARN_DSP_BUILD
