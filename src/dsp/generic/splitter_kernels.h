// The kernel table of the splitters. The generic and the SSE set differ only in their passes.
#pragma once

#include "dsp/generic/loops.h"
#include "dsp/splitters.h"

namespace Kestrova::DSP::QUARN_DSP_BUILD {

/// Some outputs of one source, each with its gain and the gain's increment.
template <class Sample>
struct Branches {
    Sample* const* buffers;
    const float* gains;
    const float* increments;
    int32_t count;

    /// At most `limit` of them, from `first` on.
    Branches slice(int32_t first, int32_t limit) const {
        return {buffers + first, gains + first, increments + first, smaller(count - first, limit)};
    }

    bool anyRamps() const {
        for (int32_t k = 0; k < count; ++k)
            if (increments[k] != 0)
                return true;
        return false;
    }
};

/// The passes over the frames that the four operations are made of. `rampLength` lies within 0 to
/// `count`, and `dst` may be `src`.
template <class Sample>
struct SplitterPasses {
    /// Writes the branches. A single one may be `src`.
    static void split(int32_t count, int32_t rampLength, const Sample* src, const Branches<Sample>& branches);
    /// Writes one branch and answers the gain that it reached.
    static float ramp(int32_t count, int32_t rampLength, const Sample* src, Sample* dst, float gain,
                      float increment);
    static void applyCurve(int32_t count, const Sample* src, const float* gainCurve, Sample* dst);
    static void copyWithPeak(int32_t count, const Sample* src, Sample* dst, Sample& peak);
};

/// Each operation writes `dst` last, so the branches never see what it does to `src` in place.
template <class Sample, class Passes = SplitterPasses<Sample>>
class SplitterKernels : public virtual ISplitter<Sample> {
public:
    bool split(int32_t count, int32_t rampLength, const Sample* src, Sample* const* branches,
               const float* branchGains, const float* branchIncrements, int32_t branchCount) final {
        if (count > 0 && branchCount > 0)
            Passes::split(count, clip(rampLength, 0, count), src,
                          {branches, branchGains, branchIncrements, branchCount});
        return true;
    }

    bool splitWithGainCurve(int32_t count, int32_t rampLength, const Sample* src, const float* gainCurve,
                            Sample* dst, Sample* const* branches, float* branchGains,
                            const float* branchIncrements, int32_t branchCount) final {
        if (count <= 0)
            return true;
        for (int32_t k = 0; k < branchCount; ++k)
            branchGains[k] = Passes::ramp(count, clip(rampLength, 0, count), src, branches[k], branchGains[k],
                                          branchIncrements[k]);
        Passes::applyCurve(count, src, gainCurve, dst);
        return true;
    }

    bool splitWithGainRamp(int32_t count, int32_t rampLength, const Sample* src, Sample* dst,
                           Sample* const* branches, const float* branchGains, const float* branchIncrements,
                           int32_t branchCount, float startGain, float increment) final {
        split(count, rampLength, src, branches, branchGains, branchIncrements, branchCount);
        return split(count, rampLength, src, &dst, &startGain, &increment, 1);
    }

    bool splitWithPeak(int32_t count, int32_t rampLength, const Sample* src, Sample* dst,
                       Sample* const* branches, const float* branchGains, const float* branchIncrements,
                       int32_t branchCount, Sample* peak) final {
        split(count, rampLength, src, branches, branchGains, branchIncrements, branchCount);
        Passes::copyWithPeak(count, src, dst, *peak);
        return true;
    }
};

using FloatSplitterKernels = SplitterKernels<float>;
using DoubleSplitterKernels = SplitterKernels<double>;

} // namespace Kestrova::DSP::QUARN_DSP_BUILD
