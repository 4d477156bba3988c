// The generic converter: each operation is one shape applied to one format.
#include "dsp/generic/builds.h"
#include "dsp/generic/decode.h"
#include "dsp/generic/encode.h"

namespace Kestrova::DSP::QUARN_DSP_BUILD {
namespace {

template <class Sample>
class IntegerToSampleKernels : public virtual IIntegerToSampleConverter<Sample> {
public:
    void fromInt8(const void* src, Sample* dst, int32_t count, float gain) override {
        decode<Int8>(src, dst, count, gain);
    }
    void fromInt8Stereo(const void* src, Sample* dst1, Sample* dst2, int32_t count, float gain1,
                        float gain2) override {
        decodeStereo<Int8>(src, dst1, dst2, count, gain1, gain2);
    }
    void fromUint8(const void* src, Sample* dst, int32_t count, float gain) override {
        decode<Uint8>(src, dst, count, gain);
    }
    void fromUint8Stereo(const void* src, Sample* dst1, Sample* dst2, int32_t count, float gain1,
                         float gain2) override {
        decodeStereo<Uint8>(src, dst1, dst2, count, gain1, gain2);
    }
    void fromInt16(const void* src, Sample* dst, int32_t count, float gain) override {
        decode<Int16>(src, dst, count, gain);
    }
    void fromInt16Stereo(const void* src, Sample* dst1, Sample* dst2, int32_t count, float gain1,
                         float gain2) override {
        decodeStereo<Int16>(src, dst1, dst2, count, gain1, gain2);
    }
    void fromInt16Swapped(const void* src, Sample* dst, int32_t count, float gain) override {
        decode<Int16Swapped>(src, dst, count, gain);
    }
    void fromInt16SwappedStereo(const void* src, Sample* dst1, Sample* dst2, int32_t count, float gain1,
                                float gain2) override {
        decodeStereo<Int16Swapped>(src, dst1, dst2, count, gain1, gain2);
    }
    void fromInt24(const void* src, Sample* dst, int32_t count, float gain) override {
        decode<Int24>(src, dst, count, gain);
    }
    void fromInt24Stereo(const void* src, Sample* dst1, Sample* dst2, int32_t count, float gain1,
                         float gain2) override {
        decodeStereo<Int24>(src, dst1, dst2, count, gain1, gain2);
    }
    void fromInt24Swapped(const void* src, Sample* dst, int32_t count, float gain) override {
        decode<Int24Swapped>(src, dst, count, gain);
    }
    void fromInt24SwappedStereo(const void* src, Sample* dst1, Sample* dst2, int32_t count, float gain1,
                                float gain2) override {
        decodeStereo<Int24Swapped>(src, dst1, dst2, count, gain1, gain2);
    }
    void fromInt32(const void* src, Sample* dst, int32_t count, int32_t shift, float gain) override {
        decode<Int32>(src, dst, count, gain, shift);
    }
    void fromInt32Stereo(const void* src, Sample* dst1, Sample* dst2, int32_t count, float gain1,
                         float gain2) override {
        decodeStereo<Int32>(src, dst1, dst2, count, gain1, gain2);
    }
    void fromInt32Swapped(const void* src, Sample* dst, int32_t count, int32_t shift, float gain) override {
        decode<Int32Swapped>(src, dst, count, gain, shift);
    }
    void fromInt32SwappedStereo(const void* src, Sample* dst1, Sample* dst2, int32_t count, float gain1,
                                float gain2) override {
        decodeStereo<Int32Swapped>(src, dst1, dst2, count, gain1, gain2);
    }
};

template <class Sample>
class Float32SampleKernels : public virtual IFloat32SampleConverter<Sample> {
public:
    void fromFloat32(const void* src, Sample* dst, int32_t count, float gain) override {
        decode<Float32>(src, dst, count, gain);
    }
    void fromFloat32Stereo(const void* src, Sample* dst1, Sample* dst2, int32_t count, float gain1,
                           float gain2) override {
        decodeStereo<Float32>(src, dst1, dst2, count, gain1, gain2);
    }
    void fromFloat32Swapped(const void* src, Sample* dst, int32_t count, float gain) override {
        decode<Float32Swapped>(src, dst, count, gain);
    }
    void fromFloat32SwappedStereo(const void* src, Sample* dst1, Sample* dst2, int32_t count, float gain1,
                                  float gain2) override {
        decodeStereo<Float32Swapped>(src, dst1, dst2, count, gain1, gain2);
    }
    float toFloat32(Sample* src, void* dst, int32_t count, bool clearSource, float gain) override {
        return encodeAndClear<ClippedFloat32>(src, dst, count, clearSource, gain);
    }
    float toFloat32Swapped(Sample* src, void* dst, int32_t count, bool clearSource, float gain) override {
        return encodeAndClear<ClippedFloat32Swapped>(src, dst, count, clearSource, gain);
    }
    float mixToFloat32Dual(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2, int32_t count,
                           float gainA, float gainB) override {
        return encodeMixTwice<ClippedFloat32>(srcA, srcB, dst1, dst2, count, gainA, gainB);
    }
    float mixToFloat32DualSwapped(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2,
                                  int32_t count, float gainA, float gainB) override {
        return encodeMixTwice<ClippedFloat32Swapped>(srcA, srcB, dst1, dst2, count, gainA, gainB);
    }
    void interleaveToFloat32(const Sample* srcL, const Sample* srcR, void* dst, int32_t count, float gainL,
                             float gainR) override {
        encodeStereo<Float32>(srcL, srcR, dst, count, gainL, gainR);
    }
    void interleaveToFloat32Swapped(const Sample* srcL, const Sample* srcR, void* dst, int32_t count,
                                    float gainL, float gainR) override {
        encodeStereo<Float32Swapped>(srcL, srcR, dst, count, gainL, gainR);
    }
    float mixToFloat32(const Sample* srcA, const Sample* srcB, void* dst, int32_t count, float gainA,
                       float gainB) override {
        return encodeMix<Float32>(srcA, srcB, dst, count, gainA, gainB);
    }
    float mixToFloat32Swapped(const Sample* srcA, const Sample* srcB, void* dst, int32_t count, float gainA,
                              float gainB) override {
        return encodeMix<Float32Swapped>(srcA, srcB, dst, count, gainA, gainB);
    }
    float toFloat32Unclipped(const Sample* src, void* dst, int32_t count, float gain) override {
        return encode<Float32>(src, dst, count, gain);
    }
    float toFloat32UnclippedSwapped(const Sample* src, void* dst, int32_t count, float gain) override {
        return encode<Float32Swapped>(src, dst, count, gain);
    }
};

template <class Sample>
class SampleToIntegerKernels : public virtual ISampleToIntegerConverter<Sample> {
public:
    float toInt8(const Sample* src, void* dst, int32_t count, float gain) override {
        return encode<Int8>(src, dst, count, gain);
    }
    float mixToInt8Dual(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2, int32_t count,
                        float gainA, float gainB) override {
        return encodeMixTwice<Int8>(srcA, srcB, dst1, dst2, count, gainA, gainB);
    }
    float toUint8(const Sample* src, void* dst, int32_t count, float gain) override {
        return encode<Uint8>(src, dst, count, gain);
    }
    float mixToUint8Dual(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2, int32_t count,
                         float gainA, float gainB) override {
        return encodeMixTwice<Uint8>(srcA, srcB, dst1, dst2, count, gainA, gainB);
    }
    float toInt16(Sample* src, void* dst, int32_t count, bool clearSource, float gain) override {
        return encodeAndClear<Int16>(src, dst, count, clearSource, gain);
    }
    float toInt16Swapped(Sample* src, void* dst, int32_t count, bool clearSource, float gain) override {
        return encodeAndClear<Int16Swapped>(src, dst, count, clearSource, gain);
    }
    float mixToInt16Dual(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2, int32_t count,
                         float gainA, float gainB) override {
        return encodeMixTwice<Int16>(srcA, srcB, dst1, dst2, count, gainA, gainB);
    }
    float mixToInt16DualSwapped(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2, int32_t count,
                                float gainA, float gainB) override {
        return encodeMixTwice<Int16Swapped>(srcA, srcB, dst1, dst2, count, gainA, gainB);
    }
    float toInt24(Sample* src, void* dst, int32_t count, bool clearSource, float gain) override {
        return encodeAndClear<Int24>(src, dst, count, clearSource, gain);
    }
    float toInt24Swapped(Sample* src, void* dst, int32_t count, bool clearSource, float gain) override {
        return encodeAndClear<Int24Swapped>(src, dst, count, clearSource, gain);
    }
    float mixToInt24Dual(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2, int32_t count,
                         float gainA, float gainB) override {
        return encodeMixTwice<Int24>(srcA, srcB, dst1, dst2, count, gainA, gainB);
    }
    float mixToInt24DualSwapped(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2, int32_t count,
                                float gainA, float gainB) override {
        return encodeMixTwice<Int24Swapped>(srcA, srcB, dst1, dst2, count, gainA, gainB);
    }
    float toInt32(Sample* src, void* dst, int32_t count, bool clearSource, int32_t shift,
                  float gain) override {
        return encodeAndClear<Int32>(src, dst, count, clearSource, gain, shift);
    }
    float toInt32Swapped(Sample* src, void* dst, int32_t count, bool clearSource, int32_t shift,
                         float gain) override {
        return encodeAndClear<Int32Swapped>(src, dst, count, clearSource, gain, shift);
    }
    float mixToInt32Dual(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2, int32_t count,
                         float gainA, float gainB) override {
        return encodeMixTwice<Int32>(srcA, srcB, dst1, dst2, count, gainA, gainB);
    }
    float mixToInt32DualSwapped(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2, int32_t count,
                                float gainA, float gainB) override {
        return encodeMixTwice<Int32Swapped>(srcA, srcB, dst1, dst2, count, gainA, gainB);
    }
    void interleaveToInt8(const Sample* srcL, const Sample* srcR, void* dst, int32_t count, float gainL,
                          float gainR) override {
        encodeStereo<Int8>(srcL, srcR, dst, count, gainL, gainR);
    }
    void interleaveToUint8(const Sample* srcL, const Sample* srcR, void* dst, int32_t count, float gainL,
                           float gainR) override {
        encodeStereo<Uint8>(srcL, srcR, dst, count, gainL, gainR);
    }
    void interleaveToInt16(const Sample* srcL, const Sample* srcR, void* dst, int32_t count, float gainL,
                           float gainR) override {
        encodeStereo<Int16>(srcL, srcR, dst, count, gainL, gainR);
    }
    void interleaveToInt16Swapped(const Sample* srcL, const Sample* srcR, void* dst, int32_t count,
                                  float gainL, float gainR) override {
        encodeStereo<Int16Swapped>(srcL, srcR, dst, count, gainL, gainR);
    }
    void interleaveToInt24(const Sample* srcL, const Sample* srcR, void* dst, int32_t count, float gainL,
                           float gainR) override {
        encodeStereo<Int24>(srcL, srcR, dst, count, gainL, gainR);
    }
    void interleaveToInt24Swapped(const Sample* srcL, const Sample* srcR, void* dst, int32_t count,
                                  float gainL, float gainR) override {
        encodeStereo<Int24Swapped>(srcL, srcR, dst, count, gainL, gainR);
    }
};

class FloatDoubleKernels : public virtual IFloatDoubleConverter {
public:
    void toFloatScaled(const double* src, float* dst, int32_t count, float gain) override {
        forEachFrame(count, [=](Index i) { dst[i] = static_cast<float>(src[i]) * gain; });
    }
    void toDoubleScaled(const float* src, double* dst, int32_t count, float gain) override {
        forEachFrame(count, [=](Index i) { dst[i] = static_cast<double>(src[i]) * gain; });
    }
    void toFloat(const double* src, float* dst, int32_t count) override {
        forEachFrame(count, [=](Index i) { dst[i] = static_cast<float>(src[i]); });
    }
    void toDouble(const float* src, double* dst, int32_t count) override {
        forEachFrame(count, [=](Index i) { dst[i] = src[i]; });
    }
};

using Float32Kernels = Float32SampleKernels<float>;
using FloatToIntegerKernels = SampleToIntegerKernels<float>;
using IntegerToFloatKernels = IntegerToSampleKernels<float>;
using Float32DoubleKernels = Float32SampleKernels<double>;
using DoubleToIntegerKernels = SampleToIntegerKernels<double>;
using IntegerToDoubleKernels = IntegerToSampleKernels<double>;

class Converter final : public IConverter,
                        Float32Kernels,
                        FloatToIntegerKernels,
                        IntegerToFloatKernels,
                        Float32DoubleKernels,
                        DoubleToIntegerKernels,
                        IntegerToDoubleKernels,
                        FloatDoubleKernels {
public:
    Isa kindId() const override { return Isa::GEN; }
};

} // namespace

IConverter* newConverter() {
    return new Converter;
}

} // namespace Kestrova::DSP::QUARN_DSP_BUILD
