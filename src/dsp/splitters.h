// The splitters family: one buffer to several branches, each with a gain that may ramp.
#pragma once

#include "dsp/kernel_set.h"

namespace Kestrova::DSP {

/// Branch `k` receives `src` times a gain that starts from `branchGains[k]`, moves by
/// `branchIncrements[k]` before each of the first `rampLength` frames, and then stays. The gain is a
/// running float32 sum. The SSE set sums in four lanes, so its last bits may differ.
///
/// `rampLength` should be a multiple of 4; outside 0 to `count` it counts as the nearer of the two.
/// Without branches the three branch arrays may be null. The branches overlap nothing. `dst` may be
/// `src`, and the branches then see the samples from before the call. Every operation answers true.
template <class Sample>
class ISplitter {
public:
    virtual ~ISplitter();

    virtual bool split(int32_t count, int32_t rampLength, const Sample* src, Sample* const* branches,
                       const float* branchGains, const float* branchIncrements, int32_t branchCount) = 0;

    /// `dst` receives each frame times its own gain of `gainCurve`. This operation alone stores the
    /// gains that the branches reached back into `branchGains`.
    virtual bool splitWithGainCurve(int32_t count, int32_t rampLength, const Sample* src,
                                    const float* gainCurve, Sample* dst, Sample* const* branches,
                                    float* branchGains, const float* branchIncrements,
                                    int32_t branchCount) = 0;

    /// `dst` is ramped like a branch, from `startGain` by `increment`.
    virtual bool splitWithGainRamp(int32_t count, int32_t rampLength, const Sample* src, Sample* dst,
                                   Sample* const* branches, const float* branchGains,
                                   const float* branchIncrements, int32_t branchCount, float startGain,
                                   float increment) = 0;

    /// `dst` receives `src` bit for bit, and `*peak` is raised to the largest magnitude in it. A NaN
    /// does not count.
    virtual bool splitWithPeak(int32_t count, int32_t rampLength, const Sample* src, Sample* dst,
                               Sample* const* branches, const float* branchGains,
                               const float* branchIncrements, int32_t branchCount, Sample* peak) = 0;
};

using IFloatSplitter = ISplitter<float>;
using IDoubleSplitter = ISplitter<double>;

/// The bases are virtual so that a set can be put together from one kernel table for each.
class ISplitters : public virtual IFloatSplitter, public virtual IDoubleSplitter, public IKernelSetKind {
public:
    ~ISplitters() override;
};

/// The SSE set for SSE to AVX, otherwise the generic set. Throws `std::runtime_error` for a value
/// that is no `Isa`.
std::unique_ptr<ISplitters> createSplitters(Isa isa);

using SplittersHolder = FamilyHolder<ISplitters, createSplitters>;

} // namespace Kestrova::DSP
