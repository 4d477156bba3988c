// The shapes of the input kernels: driver samples to client samples.
#pragma once

#include "dsp/generic/sample_formats.h"

namespace Kestrova::DSP::QUARN_DSP_BUILD {

#ifdef __AVX2__
inline __m128i shiftedLeft(__m128i lanes, __m128i by) {
    return _mm_sll_epi32(lanes, by);
}

inline __m256i shiftedLeft(__m256i lanes, __m128i by) {
    return _mm256_sll_epi32(lanes, by);
}

inline __m128i offset(__m128i lanes, int32_t by) {
    return _mm_sub_epi32(lanes, _mm_set1_epi32(by));
}

inline __m256i offset(__m256i lanes, int32_t by) {
    return _mm256_sub_epi32(lanes, _mm256_set1_epi32(by));
}

/// The steps of `decodeChannels` lane by lane, for as many of the first frames as fill whole vectors
/// of client samples; answers how many that is. `shift(lanes)` shifts the values.
template <class Format, class Sample, class Shift>
Index decodeVectors(const void* src, Sample* dst, Index count, float factor, Shift shift) {
    const auto values = [&](auto lanes) {
        if constexpr (Format::kSilence != 0)
            lanes = offset(lanes, Format::kSilence);
        return shift(lanes);
    };
    Index i = 0;
    if constexpr (std::is_same_v<Sample, float>) {
        const __m256 factors = _mm256_set1_ps(factor);
#pragma GCC unroll 2
        for (; i + 8 <= count; i += 8)
            _mm256_storeu_ps(dst + i,
                             _mm256_mul_ps(_mm256_cvtepi32_ps(values(Format::loadEight(src, i))), factors));
    } else if constexpr (requires { Format::loadFour(src, i); }) {
        // Packed samples come eight at a time, and have no `loadFour`. Split into halves they were
        // slower than a block of them staged as `int32_t`, which is the way they take.
        const __m256d factors = _mm256_set1_pd(factor);
        for (; i + 4 <= count; i += 4)
            _mm256_storeu_pd(dst + i,
                             _mm256_mul_pd(_mm256_cvtepi32_pd(values(Format::loadFour(src, i))), factors));
    }
    return i;
}

/// Only 32-bit samples take a shift, and mostly none.
template <class Format, class Sample>
Index decodeVectors(const void* src, Sample* dst, Index count, float factor, int32_t shift) {
    if (Format::kBytes == 4 && shift != 0)
        return decodeVectors<Format>(src, dst, count, factor, [by = _mm_cvtsi32_si128(shift)](auto lanes) {
            return shiftedLeft(lanes, by);
        });
    return decodeVectors<Format>(src, dst, count, factor, [](auto lanes) { return lanes; });
}
#endif

/// Splits interleaved frames into one client buffer for each channel.
template <class Format, class Sample, int kChannels>
void decodeChannels(const void* src, Sample* const (&dsts)[kChannels], int32_t count,
                    const float (&gains)[kChannels], int32_t shift) {
    const auto read = [&](auto convert) {
        readFrames<Format, kChannels>(src, count, [&](Index i, int channel, auto value) {
            dsts[channel][i] = convert(value, gains[channel]);
        });
    };

    if constexpr (!IsFloat<Format>) {
        const auto convert = [=](int32_t value, float gain) {
            const float factor = gain / Format::kFullScale;
            return static_cast<Sample>((value - Format::kSilence) << shift) * factor;
        };
#ifdef __AVX2__
        if constexpr (kChannels == 1) {
            const Index done =
                decodeVectors<Format>(src, dsts[0], count, gains[0] / Format::kFullScale, shift);
            readFrames<Format, 1>(
                static_cast<const std::byte*>(src) + done * Format::kBytes, count - done,
                [&](Index i, int, int32_t value) { dsts[0][done + i] = convert(value, gains[0]); });
            return;
        }
#endif
        read(convert);
    } else if (gains[0] != 1 || gains[kChannels - 1] != 1) {
        read([](Sample value, float gain) { return value * gain; });
    } else if constexpr (Format::kNative && kChannels == 1 && std::is_same_v<Sample, float>) {
        copyBytes(count * Format::kBytes, src, dsts[0]);
    } else {
        read([](Sample value, float) { return value; }); // A product would quiet a signalling NaN.
    }
}

template <class Format, class Sample>
[[gnu::flatten]] void decode(const void* src, Sample* dst, int32_t count, float gain, int32_t shift = 0) {
    decodeChannels<Format, Sample>(src, {dst}, count, {gain}, Format::kBytes == 4 ? validShift(shift) : 0);
}

template <class Format, class Sample>
[[gnu::flatten]] void decodeStereo(const void* src, Sample* dst1, Sample* dst2, int32_t count, float gain1,
                                   float gain2) {
    decodeChannels<Format, Sample>(src, {dst1, dst2}, count, {gain1, gain2}, 0);
}

} // namespace Kestrova::DSP::QUARN_DSP_BUILD
