// What the kernels compute, one sample at a time and with no thought of speed. The tests hold every
// set to these bits, and the benchmark measures the sets against these loops.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Kestrova::DSP::Reference {

/// `a * b + c`, rounded once.
float fused(float a, float b, float c);
double fused(double a, double b, double c);

enum Coding { kSigned, kUnsigned, kFloat, kClippedFloat };

struct Format {
    int bytes;
    Coding coding;
    bool swapped = false;
    int shift = 0;

    constexpr bool isFloat() const { return coding == kFloat || coding == kClippedFloat; }
    constexpr int bits() const { return 8 * bytes - shift; }
    constexpr float fullScale() const { return isFloat() ? 1.f : static_cast<float>(1u << (bits() - 1)); }

    constexpr Format reversed() const { return {bytes, coding, true, shift}; }
    constexpr Format shifted(int by) const { return {bytes, coding, swapped, by}; }
};

inline constexpr Format kInt8{1, kSigned}, kUint8{1, kUnsigned}, kInt16{2, kSigned}, kInt24{3, kSigned},
    kInt32{4, kSigned}, kFloat32{4, kFloat}, kClippedFloat32{4, kClippedFloat};

/// Converts between a sample's value and its bytes as they lie in memory.
inline uint32_t inByteOrder(Format format, uint32_t word) {
    return format.swapped ? __builtin_bswap32(word) >> (32 - 8 * format.bytes) : word;
}

inline uint32_t load(Format format, const void* samples, int64_t i) {
    const uint8_t* at = static_cast<const uint8_t*>(samples) + i * format.bytes;
    uint32_t word = 0;
    if (format.bytes == 3)
        word = at[0] | at[1] << 8 | at[2] << 16; // A copy of three bytes would go through the stack.
    else
        std::memcpy(&word, at, format.bytes);
    return inByteOrder(format, word);
}

inline void store(Format format, void* samples, int64_t i, uint32_t word) {
    word = inByteOrder(format, word);
    std::memcpy(static_cast<uint8_t*>(samples) + i * format.bytes, &word, format.bytes);
}

/// Reads one of `channels` interleaved channels.
template <class Sample>
void decode(Format format, const void* src, Sample* dst, int count, float gain, int channel = 0,
            int channels = 1) {
    const int unused = 32 - 8 * format.bytes;
    const float factor = gain / format.shifted(0).fullScale();
    for (int i = 0; i < count; ++i) {
        const uint32_t word = load(format, src, i * channels + channel);
        if (format.isFloat())
            dst[i] = static_cast<Sample>(std::bit_cast<float>(word)) * factor;
        else if (format.coding == kUnsigned)
            dst[i] = static_cast<Sample>(static_cast<int32_t>(word) - 128) * factor;
        else
            dst[i] =
                static_cast<Sample>(static_cast<int32_t>(word << format.shift << unused) >> unused) * factor;
    }
}

/// The word for `x`, which is in the format's own scale and includes its offset.
template <class Real>
uint32_t quantise(Format format, Real x) {
    if (format.coding == kFloat)
        return std::bit_cast<uint32_t>(static_cast<float>(x));
    if (std::isnan(x))
        return format.coding == kUnsigned ? 128 : 0;
    if (format.coding == kClippedFloat)
        return std::bit_cast<uint32_t>(static_cast<float>(x > 1 ? 1 : x < -1 ? -1 : x));

    const int32_t highest = format.coding == kUnsigned ? 255 : INT32_MAX >> (32 - format.bits());
    const int32_t lowest = format.coding == kUnsigned ? 0 : INT32_MIN >> (32 - format.bits());
    if (x >= static_cast<Real>(highest))
        return highest;
    if (x < static_cast<Real>(lowest))
        return lowest;
    if (format.bytes == 1)
        return static_cast<int32_t>(x);
    if (format.bytes == 3)
        return static_cast<int32_t>(x >= 0 ? x + 0.5 : x - 0.5);
    return static_cast<int32_t>(x >= 0 ? x + Real{0.5} : x - Real{0.5});
}

template <class Sample>
struct Source {
    const Sample* samples = nullptr;
    float gain = 0;
};

template <class Real, class Sample>
float encodeAs(Format format, Source<Sample> a, Source<Sample> b, void* dst, int count, int channel,
               int channels) {
    const Real factorA = a.gain * format.fullScale(), factorB = b.gain * format.fullScale();
    float peak = -format.fullScale();
    for (int i = 0; i < count; ++i) {
        const auto sampleA = static_cast<Real>(a.samples[i]),
                   sampleB = static_cast<Real>(b.samples ? b.samples[i] : 0);
        const Real signal = b.samples ? fused(sampleB, factorB, sampleA * factorA) : sampleA * factorA;
        Real x = signal;
        if (format.coding == kUnsigned)
            x = fused(factorA, sampleA, b.samples ? fused(factorB, sampleB, Real{128}) : Real{128});
        store(format, dst, i * channels + channel, quantise(format, x));
        if (std::abs(signal) > peak)
            peak = static_cast<float>(std::abs(signal));
    }
    return peak / format.fullScale();
}

/// Writes `a`, mixed with `b` if that has samples, as one of `channels` interleaved channels.
/// Answers the peak.
template <class Sample>
float encode(Format format, Source<Sample> a, Source<Sample> b, void* dst, int count, int channel = 0,
             int channels = 1) {
    return format.isFloat() ? encodeAs<float>(format, a, b, dst, count, channel, channels)
                            : encodeAs<Sample>(format, a, b, dst, count, channel, channels);
}

template <class Sample>
void fillAlternating(int count, Sample* buffer, Sample value) {
    for (int i = 0; i < count; ++i)
        buffer[i] = value == 0 ? 0 : i % 2 == 0 ? value : -value;
}

/// A ramp as one running sum. Answers the gain that it reached.
template <class Sample>
float ramp(int count, int rampLength, const Sample* src, Sample* dst, float gain, float increment) {
    for (int i = 0; i < count; ++i) {
        if (i < rampLength)
            gain += increment;
        dst[i] = src[i] * gain;
    }
    return gain;
}

/// Where a ramp in lanes takes the gain for the frames after it from.
enum class AfterRamp { computed, running };

/// A ramp as four running sums, one for each lane. Answers the gain that it reached.
template <class Sample>
float rampInLanes(int count, int rampLength, const Sample* src, Sample* dst, float start, float increment,
                  AfterRamp after) {
    float lanes[] = {start - 3 * increment, start - 2 * increment, start - increment, start};
    float gain = start;
    for (int i = 0; i < count; ++i) {
        if (i < rampLength / 4 * 4)
            gain = lanes[i % 4] += 4 * increment;
        else if (i < rampLength)
            gain += increment;
        else if (after == AfterRamp::computed)
            gain = start + rampLength * increment;
        dst[i] = src[i] * gain;
    }
    return gain;
}

template <class Sample>
Sample peakOf(int count, const Sample* samples, Sample peak) {
    for (int i = 0; i < count; ++i)
        if (std::abs(samples[i]) > peak)
            peak = std::abs(samples[i]);
    return peak;
}

} // namespace Kestrova::DSP::Reference
