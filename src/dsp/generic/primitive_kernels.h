// The kernel tables of the generic primitives. The SSE set builds on them.
#pragma once

#include "dsp/primitives.h"

namespace Kestrova::DSP::QUARN_DSP_BUILD {

// Kernels that add onto what the destination already holds. The interface is a virtual base, so a
// class that joins these kernels with another virtual heir of it has one shared base, filled in by
// these overrides.
template <class Sample>
class AccumulateKernels : public virtual IAccumulate<Sample> {
public:
    bool add(int32_t count, const Sample* src, Sample* dst) override;
    bool addToMany(int32_t count, const Sample* src, Sample* const* dsts, int32_t dstCount) override;
    // Without sources `dst` stays as it is, whereas `sumScaled` clears it.
    bool addMany(int32_t count, const Sample* const* srcs, Sample* dst, int32_t srcCount) override;
    bool addUnscaled(int32_t count, const Sample* src, Sample* dst) override;
    bool addManyUnscaled(int32_t count, const Sample* const* srcs, Sample* dst, int32_t srcCount) override;
};

// These overwrite the destination, so its old content matters only where it is also a source.
template <class Sample>
class CopyKernels : public virtual ICopy<Sample> {
public:
    bool copyScaled(int32_t count, const Sample* src, Sample* dst, float gain) override;
    bool copyToMany(int32_t count, const Sample* src, Sample* const* dsts, int32_t dstCount) override;
    bool sumScaled(int32_t count, const Sample* const* srcs, Sample* dst, int32_t srcCount,
                   float gain) override;
    bool copy(int32_t count, const Sample* src, Sample* dst) override;
    bool sum(int32_t count, const Sample* const* srcs, Sample* dst, int32_t srcCount) override;
};

template <class Sample>
class BufferOpsKernels : public virtual IBufferOps<Sample> {
public:
    // `peak` is read as well as written: it only ever rises, so one variable can follow several
    // blocks.
    bool copyScaledWithPeak(int32_t count, const Sample* src, Sample* dst, Sample* peak, float gain) override;
    // Answers false, with nothing copied, if either position lies outside the ring.
    bool exchangeRing(int32_t count, const Sample* src, Sample* dst, Sample* ring, int32_t ringSize,
                      int32_t writePos, int32_t readPos) override;
    // A value of 0.5 gives 0.5, -0.5, 0.5 and so on; every call starts with the positive sign.
    bool fillAlternating(int32_t count, Sample* buffer, Sample value) override;
    bool addAlternating(int32_t count, Sample* buffer, Sample value) override;
    // Here the result is the finding itself, not a sign of success.
    bool exceedsThreshold(int32_t count, const Sample* buffer, float threshold) override;
};

using FloatAccumulateKernels = AccumulateKernels<float>;
using DoubleAccumulateKernels = AccumulateKernels<double>;
using FloatCopyKernels = CopyKernels<float>;
using DoubleCopyKernels = CopyKernels<double>;
using FloatBufferOpsKernels = BufferOpsKernels<float>;
using DoubleBufferOpsKernels = BufferOpsKernels<double>;

} // namespace Kestrova::DSP::QUARN_DSP_BUILD
