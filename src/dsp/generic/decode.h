// The shapes of the input kernels: driver samples to client samples.
#pragma once

#include "dsp/generic/sample_formats.h"

namespace Kestrova::DSP::QUARN_DSP_BUILD {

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
        read([=](int32_t value, float gain) {
            const float factor = gain / Format::kFullScale;
            return static_cast<Sample>((value - Format::kSilence) << shift) * factor;
        });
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
