// The converter family: between the client's buffers and every sample format of a driver.
//
// An operation's name gives the format and the shape:
//   ...Swapped      most significant byte first
//   ...Stereo       interleaved pairs to two client buffers
//   interleaveTo... two client buffers to interleaved pairs
//   mixTo...        `srcB * gainB` fused onto the rounded `srcA * gainA`
//   ...Dual         the same samples to two driver buffers
//
// Int24 is packed into three bytes, and Uint8 has its silence at 128. `shift` is the number of
// unused high bits of a 32-bit container; a value outside 0 to 31 counts as the nearer of the two.
//
// An output kernel with a result answers the peak: the largest magnitude before clipping, with
// full scale as 1, or -1 when there was no sample. A NaN never counts toward it. `clearSource`
// leaves zeros in `src`. Sources and destinations must not overlap.
#pragma once

#include "dsp/kernel_set.h"

namespace Kestrova::DSP {

/// Integer driver samples to client samples. Full scale becomes `gain`, and nothing is clipped.
template <class Sample>
class IIntegerToSampleConverter {
public:
    virtual void fromInt8(const void* src, Sample* dst, int32_t count, float gain) = 0;
    virtual void fromInt8Stereo(const void* src, Sample* dst1, Sample* dst2, int32_t count, float gain1,
                                float gain2) = 0;
    virtual void fromUint8(const void* src, Sample* dst, int32_t count, float gain) = 0;
    virtual void fromUint8Stereo(const void* src, Sample* dst1, Sample* dst2, int32_t count, float gain1,
                                 float gain2) = 0;
    virtual void fromInt16(const void* src, Sample* dst, int32_t count, float gain) = 0;
    virtual void fromInt16Stereo(const void* src, Sample* dst1, Sample* dst2, int32_t count, float gain1,
                                 float gain2) = 0;
    virtual void fromInt16Swapped(const void* src, Sample* dst, int32_t count, float gain) = 0;
    virtual void fromInt16SwappedStereo(const void* src, Sample* dst1, Sample* dst2, int32_t count,
                                        float gain1, float gain2) = 0;
    virtual void fromInt24(const void* src, Sample* dst, int32_t count, float gain) = 0;
    virtual void fromInt24Stereo(const void* src, Sample* dst1, Sample* dst2, int32_t count, float gain1,
                                 float gain2) = 0;
    virtual void fromInt24Swapped(const void* src, Sample* dst, int32_t count, float gain) = 0;
    virtual void fromInt24SwappedStereo(const void* src, Sample* dst1, Sample* dst2, int32_t count,
                                        float gain1, float gain2) = 0;
    virtual void fromInt32(const void* src, Sample* dst, int32_t count, int32_t shift, float gain) = 0;
    virtual void fromInt32Stereo(const void* src, Sample* dst1, Sample* dst2, int32_t count, float gain1,
                                 float gain2) = 0;
    virtual void fromInt32Swapped(const void* src, Sample* dst, int32_t count, int32_t shift, float gain) = 0;
    virtual void fromInt32SwappedStereo(const void* src, Sample* dst1, Sample* dst2, int32_t count,
                                        float gain1, float gain2) = 0;

    virtual ~IIntegerToSampleConverter();
};

/// Float32 driver samples to and from client samples. Input with a gain of 1 keeps every bit.
/// Output is computed in float32, also from float64 samples.
template <class Sample>
class IFloat32SampleConverter {
public:
    virtual void fromFloat32(const void* src, Sample* dst, int32_t count, float gain) = 0;
    virtual void fromFloat32Stereo(const void* src, Sample* dst1, Sample* dst2, int32_t count, float gain1,
                                   float gain2) = 0;
    virtual void fromFloat32Swapped(const void* src, Sample* dst, int32_t count, float gain) = 0;
    virtual void fromFloat32SwappedStereo(const void* src, Sample* dst1, Sample* dst2, int32_t count,
                                          float gain1, float gain2) = 0;

    // These clip to full scale and write a NaN as silence.
    virtual float toFloat32(Sample* src, void* dst, int32_t count, bool clearSource, float gain) = 0;
    virtual float toFloat32Swapped(Sample* src, void* dst, int32_t count, bool clearSource, float gain) = 0;
    virtual float mixToFloat32Dual(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2,
                                   int32_t count, float gainA, float gainB) = 0;
    virtual float mixToFloat32DualSwapped(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2,
                                          int32_t count, float gainA, float gainB) = 0;

    // These pass what they get.
    virtual void interleaveToFloat32(const Sample* srcL, const Sample* srcR, void* dst, int32_t count,
                                     float gainL, float gainR) = 0;
    virtual void interleaveToFloat32Swapped(const Sample* srcL, const Sample* srcR, void* dst, int32_t count,
                                            float gainL, float gainR) = 0;
    virtual float mixToFloat32(const Sample* srcA, const Sample* srcB, void* dst, int32_t count, float gainA,
                               float gainB) = 0;
    virtual float mixToFloat32Swapped(const Sample* srcA, const Sample* srcB, void* dst, int32_t count,
                                      float gainA, float gainB) = 0;
    virtual float toFloat32Unclipped(const Sample* src, void* dst, int32_t count, float gain) = 0;
    virtual float toFloat32UnclippedSwapped(const Sample* src, void* dst, int32_t count, float gain) = 0;

protected:
    ~IFloat32SampleConverter() = default;
};

/// Client samples to integer driver samples, clipped to the format's range. The 8-bit formats are
/// truncated, the others rounded half away from zero. A NaN is written as silence.
template <class Sample>
class ISampleToIntegerConverter {
public:
    virtual float toInt8(const Sample* src, void* dst, int32_t count, float gain) = 0;
    virtual float mixToInt8Dual(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2, int32_t count,
                                float gainA, float gainB) = 0;
    virtual float toUint8(const Sample* src, void* dst, int32_t count, float gain) = 0;
    virtual float mixToUint8Dual(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2,
                                 int32_t count, float gainA, float gainB) = 0;

    virtual float toInt16(Sample* src, void* dst, int32_t count, bool clearSource, float gain) = 0;
    virtual float toInt16Swapped(Sample* src, void* dst, int32_t count, bool clearSource, float gain) = 0;
    virtual float mixToInt16Dual(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2,
                                 int32_t count, float gainA, float gainB) = 0;
    virtual float mixToInt16DualSwapped(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2,
                                        int32_t count, float gainA, float gainB) = 0;

    virtual float toInt24(Sample* src, void* dst, int32_t count, bool clearSource, float gain) = 0;
    virtual float toInt24Swapped(Sample* src, void* dst, int32_t count, bool clearSource, float gain) = 0;
    virtual float mixToInt24Dual(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2,
                                 int32_t count, float gainA, float gainB) = 0;
    virtual float mixToInt24DualSwapped(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2,
                                        int32_t count, float gainA, float gainB) = 0;

    virtual float toInt32(Sample* src, void* dst, int32_t count, bool clearSource, int32_t shift,
                          float gain) = 0;
    virtual float toInt32Swapped(Sample* src, void* dst, int32_t count, bool clearSource, int32_t shift,
                                 float gain) = 0;
    virtual float mixToInt32Dual(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2,
                                 int32_t count, float gainA, float gainB) = 0;
    virtual float mixToInt32DualSwapped(const Sample* srcA, const Sample* srcB, void* dst1, void* dst2,
                                        int32_t count, float gainA, float gainB) = 0;

    virtual void interleaveToInt8(const Sample* srcL, const Sample* srcR, void* dst, int32_t count,
                                  float gainL, float gainR) = 0;
    virtual void interleaveToUint8(const Sample* srcL, const Sample* srcR, void* dst, int32_t count,
                                   float gainL, float gainR) = 0;
    virtual void interleaveToInt16(const Sample* srcL, const Sample* srcR, void* dst, int32_t count,
                                   float gainL, float gainR) = 0;
    virtual void interleaveToInt16Swapped(const Sample* srcL, const Sample* srcR, void* dst, int32_t count,
                                          float gainL, float gainR) = 0;
    virtual void interleaveToInt24(const Sample* srcL, const Sample* srcR, void* dst, int32_t count,
                                   float gainL, float gainR) = 0;
    virtual void interleaveToInt24Swapped(const Sample* srcL, const Sample* srcR, void* dst, int32_t count,
                                          float gainL, float gainR) = 0;

protected:
    ~ISampleToIntegerConverter() = default;
};

/// Between the two client precisions. The gain is applied in the destination's precision.
class IFloatDoubleConverter {
public:
    virtual void toFloatScaled(const double* src, float* dst, int32_t count, float gain) = 0;
    virtual void toDoubleScaled(const float* src, double* dst, int32_t count, float gain) = 0;
    virtual void toFloat(const double* src, float* dst, int32_t count) = 0;
    virtual void toDouble(const float* src, double* dst, int32_t count) = 0;

protected:
    ~IFloatDoubleConverter() = default;
};

using IIntegerToFloatConverter = IIntegerToSampleConverter<float>;
using IFloat32Converter = IFloat32SampleConverter<float>;
using IFloatToIntegerConverter = ISampleToIntegerConverter<float>;
using IIntegerToDoubleConverter = IIntegerToSampleConverter<double>;
using IFloat32DoubleConverter = IFloat32SampleConverter<double>;
using IDoubleToIntegerConverter = ISampleToIntegerConverter<double>;

/// The bases are virtual so that a set can be put together from one kernel table for each.
class IConverter : public virtual IIntegerToFloatConverter,
                   public virtual IFloat32Converter,
                   public virtual IFloatToIntegerConverter,
                   public virtual IIntegerToDoubleConverter,
                   public virtual IFloat32DoubleConverter,
                   public virtual IDoubleToIntegerConverter,
                   public virtual IFloatDoubleConverter,
                   public IKernelSetKind {
public:
    ~IConverter() override;
};

/// The generic set, whatever the `Isa`. Throws `std::runtime_error` for a value that is no `Isa`.
std::unique_ptr<IConverter> createConverter(Isa isa);

using ConverterHolder = FamilyHolder<IConverter, createConverter>;

} // namespace Kestrova::DSP
