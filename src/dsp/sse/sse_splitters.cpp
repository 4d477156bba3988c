#include "dsp/generic/splitter_kernels.h"
#include "dsp/sse/lanes.h"
#include "dsp/sse/sse_sets.h"

namespace Kestrova::DSP {
namespace {

using namespace Baseline;
using namespace Sse;

/// The gains of four frames at a time. Each lane is a running sum of four increments.
class LaneRamp {
public:
    LaneRamp() = default;
    LaneRamp(float gain, float increment)
        : gains(_mm_setr_ps(gain - 3 * increment, gain - 2 * increment, gain - increment, gain)),
          step(_mm_set1_ps(kLanes * increment)) {}

    Lanes next() { return gains += step; }

    /// Ramps fewer than four frames one by one, on from the last lane. Answers the gain reached.
    float finish(Index count, const float* src, float* dst, float increment) const {
        float gain = gains[kLanes - 1];
        for (Index i = 0; i < count; ++i)
            dst[i] = src[i] * (gain += increment);
        return gain;
    }

private:
    Lanes gains, step;
};

/// Writes the first `rampLength` frames of the branches. Answers the gain that the last one reached.
template <int32_t kBranches>
float rampTogether(int32_t rampLength, const float* src, const Branches<float>& branches) {
    LaneRamp ramps[kBranches];
    for (int32_t k = 0; k < kBranches; ++k)
        ramps[k] = {branches.gains[k], branches.increments[k]};

    Group at{0};
    for (; at.first + kLanes <= rampLength; at.first += kLanes) {
        const Lanes samples = at.load(src);
        for (int32_t k = 0; k < kBranches; ++k)
            at.store(branches.buffers[k], samples * ramps[k].next());
    }

    float reached = 0;
    for (int32_t k = 0; k < kBranches; ++k)
        reached = ramps[k].finish(rampLength - at.first, src + at.first, branches.buffers[k] + at.first,
                                  branches.increments[k]);
    return reached;
}

void splitChunk(int32_t count, int32_t rampLength, const float* src, const Branches<float>& chunk) {
    const int32_t ramped = chunk.anyRamps() ? rampLength : 0;
    if (ramped > 0)
        withUnrolledCount(chunk.count, [&](auto size) { rampTogether<size.value>(ramped, src, chunk); });

    // The gain after the ramp is computed afresh, not taken from the lanes.
    for (int32_t k = 0; k < chunk.count; ++k) {
        const float gain = ramped > 0 ? chunk.gains[k] + ramped * chunk.increments[k] : chunk.gains[k];
        scale(count - ramped, src + ramped, chunk.buffers[k] + ramped, gain);
    }
}

/// What `SplitterPasses` does, in lanes.
struct SsePasses {
    static void split(int32_t count, int32_t rampLength, const float* src, const Branches<float>& branches) {
        for (int32_t first = 0; first < branches.count; first += kMaxUnrolledBuffers)
            splitChunk(count, rampLength, src, branches.slice(first, kMaxUnrolledBuffers));
    }

    static float ramp(int32_t count, int32_t rampLength, const float* src, float* dst, float gain,
                      float increment) {
        const float reached = rampTogether<1>(rampLength, src, {&dst, &gain, &increment, 1});
        scale(count - rampLength, src + rampLength, dst + rampLength, reached);
        return reached;
    }

    static void applyCurve(int32_t count, const float* src, const float* gainCurve, float* dst) {
        forEachGroup(count, [=](auto at) { at.store(dst, at.load(src) * at.load(gainCurve)); });
    }

    static void copyWithPeak(int32_t count, const float* src, float* dst, float& peak) {
        LanePeak copied(peak);
        forEachGroup(count, [&](auto at) {
            const Lanes samples = at.load(src);
            at.store(dst, samples);
            copied.add(samples);
        });
        peak = copied.value();
    }
};

using SseFloatSplitterKernels = SplitterKernels<float, SsePasses>;

class SseSplitters final : public ISplitters, SseFloatSplitterKernels, DoubleSplitterKernels {
public:
    Isa kindId() const override { return Isa::SSE3; }
};

} // namespace

std::unique_ptr<ISplitters> createSseSplitters() {
    return std::make_unique<SseSplitters>();
}

} // namespace Kestrova::DSP
