/*
 * Adds, copies, fills and measures float32 buffers four frames at a time, and joins these kernels
 * to the generic float64 ones in one set. An operation hands `forEachGroup` a single body, which
 * runs on four frames at once in whole blocks of eight and frame by frame on the rest. Where
 * several sources are summed, `forEachSum` builds the sum and the operation decides how to store
 * it.
 */
#include "dsp/generic/primitive_kernels.h"
#include "dsp/sse/lanes.h"
#include "dsp/sse/sse_sets.h"

namespace Kestrova::DSP {
namespace {

using namespace Baseline;
using namespace Sse;

/// Calls `take(at, sum)` with the sum of one or more sources, on a path of its own for each small
/// number of them.
template <class Take>
[[gnu::flatten]] void forEachSum(int32_t count, const float* const* srcs, int32_t srcCount, Take take) {
    withBufferCount(srcCount, [=](int32_t sources) {
        forEachGroup(count, [=](auto at) {
            // The sum starts from the first source, not from zero, and adds the rest in order: (s0
            // + s1) + s2 for three. Another order could round differently.
            Lanes sum = at.load(srcs[0]);
            for (int32_t k = 1; k < sources; ++k)
                sum += at.load(srcs[k]);
            take(at, sum);
        });
    });
}

/// `value` and `-value` by turns, as they fall on the frames from `first` on.
Lanes alternating(float value, Index first) {
    // The sign follows the frame's index, not the lane. Of 10 frames, 8 and 9 come singly, and a
    // single store writes lane 0 alone, so frame 9 needs `-value` there.
    const float leading = first % 2 == 0 ? value : -value;
    return _mm_setr_ps(leading, -leading, leading, -leading);
}

class SseFloatAccumulateKernels : public FloatAccumulateKernels {
public:
    bool add(int32_t count, const float* src, float* dst) final {
        forEachGroup(count, [=](auto at) { at.store(dst, at.load(dst) + at.load(src)); });
        return true;
    }

    bool addToMany(int32_t count, const float* src, float* const* dsts, int32_t dstCount) final {
        if (dstCount == 1)
            return add(count, src, dsts[0]);
        forEachGroup(count, [=](auto at) {
            // Held for all destinations, so one that is `src` itself does not change what the
            // later ones receive.
            const Lanes samples = at.load(src);
            for (int32_t k = 0; k < dstCount; ++k)
                at.store(dsts[k], at.load(dsts[k]) + samples);
        });
        return true;
    }

    bool addMany(int32_t count, const float* const* srcs, float* dst, int32_t srcCount) final {
        // The sources are summed before `dst` joins in, so the last bits may differ from those of
        // one `add` for each source.
        forEachSum(count, srcs, srcCount, [=](auto at, Lanes sum) { at.store(dst, at.load(dst) + sum); });
        return true;
    }
};

class SseFloatCopyKernels : public FloatCopyKernels {
public:
    bool copyScaled(int32_t count, const float* src, float* dst, float gain) final {
        if (gain == 1)
            copySamples(count, src, dst);
        else
            scale(count, src, dst, gain);
        return true;
    }

    bool copyToMany(int32_t count, const float* src, float* const* dsts, int32_t dstCount) final {
        if (dstCount <= 1)
            return FloatCopyKernels::copyToMany(count, src, dsts, dstCount);
        // The blocks pass through a multiplication, and the frames that remain do not.
        const float unity = opaque(1.f);
        // The type of `at` settles the choice at compile time. Of 10 frames, 0 to 7 are multiplied
        // and 8 and 9 are not. A product with 1 keeps ordinary values, but may quiet a signalling
        // NaN.
        forEachGroup(count, [=]<class At>(At at) {
            const Lanes samples = std::is_same_v<At, Group> ? at.load(src) * unity : at.load(src);
            for (int32_t k = 0; k < dstCount; ++k)
                at.store(dsts[k], samples);
        });
        return true;
    }

    bool sumScaled(int32_t count, const float* const* srcs, float* dst, int32_t srcCount, float gain) final {
        // No sources means silence, not an untouched `dst`. From two on, the gain is applied once,
        // to the finished sum.
        if (srcCount < 1)
            clearSamples(count, dst);
        else if (srcCount == 1)
            copyScaled(count, srcs[0], dst, gain);
        else
            forEachSum(count, srcs, srcCount, [=](auto at, Lanes sum) { at.store(dst, sum * gain); });
        return true;
    }
};

class SseFloatBufferOpsKernels : public FloatBufferOpsKernels {
public:
    bool copyScaledWithPeak(int32_t count, const float* src, float* dst, float* peak, float gain) final {
        // Starting from `*peak` lets the peak build up over several calls. It measures the samples
        // after the gain: with 0.5 so far, -0.8 at gain 0.5 leaves it at 0.5.
        LanePeak written(*peak);
        forEachGroup(count, [&](auto at) {
            const Lanes scaled = at.load(src) * gain;
            at.store(dst, scaled);
            written.add(scaled);
        });
        *peak = written.value();
        return true;
    }

    bool fillAlternating(int32_t count, float* buffer, float value) final {
        // Zero of either sign would otherwise alternate between 0 and -0.
        if (value == 0)
            clearSamples(count, buffer);
        else
            forEachGroup(count, [=](auto at) { at.store(buffer, alternating(value, at.first)); });
        return true;
    }

    bool addAlternating(int32_t count, float* buffer, float value) final {
        if (value != 0)
            forEachGroup(count,
                         [=](auto at) { at.store(buffer, at.load(buffer) + alternating(value, at.first)); });
        return true;
    }

    bool exceedsThreshold(int32_t count, const float* buffer, float threshold) final {
        // Most buffers that hold a signal show it at once.
        if (count > 0 && magnitude(buffer[0]) > threshold)
            return true;
        // The peak starts at the threshold, so it ends above it only if some magnitude is strictly
        // larger. An equal sample or an empty buffer answers false.
        LanePeak peak(threshold);
        forEachGroup(count, [&](auto at) { peak.add(at.load(buffer)); });
        return peak.value() > threshold;
    }
};

class SsePrimitives final : public IPrimitives,
                            SseFloatAccumulateKernels,
                            DoubleAccumulateKernels,
                            SseFloatCopyKernels,
                            DoubleCopyKernels,
                            SseFloatBufferOpsKernels,
                            DoubleBufferOpsKernels {
public:
    // Fixed, whichever `Isa` led to this set, since `createSsePrimitives` is not told it.
    Isa kindId() const override { return Isa::SSE3; }
};

} // namespace

std::unique_ptr<IPrimitives> createSsePrimitives() {
    return std::make_unique<SsePrimitives>();
}

} // namespace Kestrova::DSP
