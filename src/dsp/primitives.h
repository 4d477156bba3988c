// The primitives family: plain arithmetic on whole buffers, in the precision of their samples.
//
// Any two buffers of a call are the same buffer or do not overlap. Several sources are summed in
// the order given, and the sum of none is silence. An operation answers true unless it says
// otherwise.
#pragma once

#include "dsp/kernel_set.h"

namespace Kestrova::DSP {

/// Adds to what the destinations hold.
template <class Sample>
class IAccumulate {
public:
    virtual bool add(int32_t count, const Sample* src, Sample* dst) = 0;
    virtual bool addToMany(int32_t count, const Sample* src, Sample* const* dsts, int32_t dstCount) = 0;
    /// The sources are summed first, and their sum is added to `dst`.
    virtual bool addMany(int32_t count, const Sample* const* srcs, Sample* dst, int32_t srcCount) = 0;
    /// The same as `add`.
    virtual bool addUnscaled(int32_t count, const Sample* src, Sample* dst) = 0;
    /// The same as `addMany`.
    virtual bool addManyUnscaled(int32_t count, const Sample* const* srcs, Sample* dst, int32_t srcCount) = 0;

    virtual ~IAccumulate();
};

/// Replaces what the destinations hold. One source with a gain of 1 arrives bit for bit.
template <class Sample>
class ICopy {
public:
    virtual bool copyScaled(int32_t count, const Sample* src, Sample* dst, float gain) = 0;
    /// With several destinations, the SSE set quiets a signalling float32 NaN.
    virtual bool copyToMany(int32_t count, const Sample* src, Sample* const* dsts, int32_t dstCount) = 0;
    virtual bool sumScaled(int32_t count, const Sample* const* srcs, Sample* dst, int32_t srcCount,
                           float gain) = 0;
    virtual bool copy(int32_t count, const Sample* src, Sample* dst) = 0;
    virtual bool sum(int32_t count, const Sample* const* srcs, Sample* dst, int32_t srcCount) = 0;

protected:
    ~ICopy() = default;
};

template <class Sample>
class IBufferOps {
public:
    /// Raises `*peak` to the largest magnitude written. A NaN does not count.
    virtual bool copyScaledWithPeak(int32_t count, const Sample* src, Sample* dst, Sample* peak,
                                    float gain) = 0;

    /// A delay line: each sample goes into `ring` at `writePos` before one is taken from `readPos`,
    /// so equal positions are no delay. The caller advances both by `count` afterwards. With a
    /// position outside the ring it touches nothing and answers false.
    virtual bool exchangeRing(int32_t count, const Sample* src, Sample* dst, Sample* ring, int32_t ringSize,
                              int32_t writePos, int32_t readPos) = 0;

    /// Writes `value`, `-value`, `value` and so on. A zero of either sign clears the buffer.
    virtual bool fillAlternating(int32_t count, Sample* buffer, Sample value) = 0;
    /// Adds `value`, `-value`, `value` and so on. A zero leaves every bit as it is.
    virtual bool addAlternating(int32_t count, Sample* buffer, Sample value) = 0;

    /// Whether some magnitude is above `threshold`. A NaN never is.
    virtual bool exceedsThreshold(int32_t count, const Sample* buffer, float threshold) = 0;

protected:
    ~IBufferOps() = default;
};

using IFloatAccumulate = IAccumulate<float>;
using IFloatCopy = ICopy<float>;
using IFloatBufferOps = IBufferOps<float>;
using IDoubleAccumulate = IAccumulate<double>;
using IDoubleCopy = ICopy<double>;
using IDoubleBufferOps = IBufferOps<double>;

/// The bases are virtual so that a set can be put together from one kernel table for each.
class IPrimitives : public virtual IFloatAccumulate,
                    public virtual IFloatCopy,
                    public virtual IFloatBufferOps,
                    public virtual IDoubleAccumulate,
                    public virtual IDoubleCopy,
                    public virtual IDoubleBufferOps,
                    public IKernelSetKind {
public:
    ~IPrimitives() override;
};

/// The SSE set for SSE and SSE2, otherwise the generic set. Throws `std::runtime_error` for a
/// value that is no `Isa`.
std::unique_ptr<IPrimitives> createPrimitives(Isa isa);

using PrimitivesHolder = FamilyHolder<IPrimitives, createPrimitives>;

} // namespace Kestrova::DSP
