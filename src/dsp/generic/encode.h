// The shapes of the output kernels: client samples to driver samples.
#pragma once

#include "dsp/generic/fused_multiply_add.h"
#include "dsp/generic/sample_formats.h"

namespace Kestrova::DSP::QUARN_DSP_BUILD {

/// One client sample on its way to the driver's scale. It stays a product for as long as an offset
/// may have to be fused onto it.
template <class Real>
struct Product {
    Real sample;
    float factor;

    Real value() const { return sample * factor; }
    Real plus(Real offset) const { return fusedMultiplyAdd(sample, static_cast<Real>(factor), offset); }
};

/// The sum of two of them.
template <class Real>
struct Mix {
    Product<Real> a, b;

    Real value() const { return b.plus(a.value()); }
    Real plus(Real offset) const { return a.plus(b.plus(offset)); }
};

template <class Real>
Real replaceNan(Real x, Real silence) {
    return __builtin_isnan(x) ? silence : x;
}

/// Turns a `Product` or a `Mix` into the value that an integer format stores.
///
/// It rounds first and clips afterwards: in float32, the highest value plus a half may round up.
template <class Format, class Sample>
class Quantiser {
public:
    using Real = Sample;

    explicit Quantiser(int32_t shift = 0)
        : highest(INT32_MAX >> (32 - Format::kBits + (Format::kBits == 32 ? validShift(shift) : 0))),
          fullScale(highest + 1.0), low(opaque<Real>(Format::kSilence - fullScale)),
          high(opaque<Real>(Format::kSilence + highest)) {}

    Product<Real> scale(Sample sample, float gain) const { return {sample, gain * fullScale}; }
    float relativeToFullScale(float peak) const { return peak / fullScale; }

    template <class Signal>
    int32_t operator()(Signal signal) const {
        const Real x = replaceNan<Real>(Format::kSilence ? signal.plus(Format::kSilence) : signal.value(),
                                        Format::kSilence);
        const Real rounded = Format::kBits == 8 ? x : x + withSignOf(kHalf, x);
        if constexpr (Format::kBits == 32 && kIsFloat32) {
            // `high` may have been rounded up, out of the format's range.
            const Real notTooLow = larger(rounded, low);
            return notTooLow >= high ? highest : static_cast<int32_t>(notTooLow);
        } else {
            return static_cast<int32_t>(clip(rounded, low, high));
        }
    }

private:
    static constexpr bool kIsFloat32 = std::is_same_v<Real, float>;

    /// 24-bit samples round as if the half were added in float64. Adding the float32 just below it
    /// gives the same integers, at twice the speed.
    static constexpr Real kHalf = Format::kBits == 24 && kIsFloat32 ? 0x1.fffffep-2 : 0.5;

    int32_t highest; ///< Counted from silence.
    float fullScale;
    Real low, high;
};

/// The same for the float32 formats, which are computed in float32 whatever the client uses.
template <IsFloat Format, class Sample>
class Quantiser<Format, Sample> {
public:
    using Real = float;

    explicit Quantiser(int32_t = 0) {}

    Product<Real> scale(Sample sample, float gain) const { return {static_cast<float>(sample), gain}; }
    float relativeToFullScale(float peak) const { return peak; }

    template <class Signal>
    float operator()(Signal signal) const {
        return Format::kClipped ? clip(replaceNan(signal.value(), 0.f), low, high) : signal.value();
    }

private:
    float low = opaque(-1.f), high = opaque(1.f);
};

/// Writes `signalAt(i)` for each frame and answers the peak.
template <class Format, class Sample, class SignalAt>
float encodeSignal(const Quantiser<Format, Sample>& quantise, void* dst, int32_t count, SignalAt signalAt) {
    constexpr float kNoPeak = -1;
    Peak<float> peak;
    writeFrames<Format, 1>(dst, count, [&](Index i, int) {
        const auto signal = signalAt(i);
        peak.add(static_cast<float>(signal.value()));
        return quantise(signal);
    });
    return peak.empty() ? kNoPeak : quantise.relativeToFullScale(peak.value());
}

template <class Format, class Sample>
[[gnu::flatten]] float encode(const Sample* src, void* dst, int32_t count, float gain, int32_t shift = 0) {
    const Quantiser<Format, Sample> quantiser(shift);
    return encodeSignal(quantiser, dst, count, [&](Index i) { return quantiser.scale(src[i], gain); });
}

template <class Format, class Sample>
float encodeAndClear(Sample* src, void* dst, int32_t count, bool clearSource, float gain, int32_t shift = 0) {
    const float peak = encode<Format>(src, dst, count, gain, shift);
    if (clearSource)
        clearSamples(count, src);
    return peak;
}

template <class Format, class Sample>
[[gnu::flatten]] float encodeMix(const Sample* srcA, const Sample* srcB, void* dst, int32_t count,
                                 float gainA, float gainB) {
    const Quantiser<Format, Sample> quantiser;
    return encodeSignal(quantiser, dst, count, [&](Index i) {
        return Mix<typename Quantiser<Format, Sample>::Real>{quantiser.scale(srcA[i], gainA),
                                                             quantiser.scale(srcB[i], gainB)};
    });
}

template <class Format, class Sample>
float encodeMixTwice(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2, int32_t count,
                     float gainA, float gainB) {
    const float peak = encodeMix<Format>(srcA, srcB, dst1, count, gainA, gainB);
    copyBytes(count * Format::kBytes, dst1, dst2);
    return peak;
}

template <class Format, class Sample>
[[gnu::flatten]] void encodeStereo(const Sample* srcL, const Sample* srcR, void* dst, int32_t count,
                                   float gainL, float gainR) {
    const Quantiser<Format, Sample> quantise;
    writeFrames<Format, 2>(dst, count, [&](Index i, int channel) {
        return quantise(channel == 0 ? quantise.scale(srcL[i], gainL) : quantise.scale(srcR[i], gainR));
    });
}

} // namespace Kestrova::DSP::QUARN_DSP_BUILD
