/*
 * Writes scaled copies of one source, where a gain grows by its increment before each of the first
 * `rampLength` frames and then holds. A single branch goes through `ramp`, several through
 * `rampTogether` in chunks. The kernel tables clip `rampLength` to `count` beforehand; nothing
 * here checks it again, and a larger one would make the length of the held part negative.
 */
#include "dsp/generic/builds.h"
#include "dsp/generic/running_ramp.h"
#include "dsp/generic/splitter_kernels.h"

namespace Kestrova::DSP::QUARN_DSP_BUILD {
namespace {

/// Each running sum has to wait for its last addition, so the branches share a pass and wait together.
template <int32_t kBranches, class Sample>
void rampTogether(int32_t count, int32_t rampLength, const Sample* src, const Branches<Sample>& branches) {
    float gains[kBranches], increments[kBranches];
    for (int32_t k = 0; k < kBranches; ++k) {
        gains[k] = branches.gains[k];
        increments[k] = branches.increments[k];
    }

    for (Index i = 0; i < rampLength; ++i) {
        const Sample sample = src[i];
        for (int32_t k = 0; k < kBranches; ++k)
            branches.buffers[k][i] = sample * (gains[k] += increments[k]);
    }
    // The rest keeps the gain reached: from 0 with an increment of 0.25, `rampLength` 4 and
    // `count` 6, the frames get 0.25, 0.5, 0.75, 1, 1, 1.
    for (int32_t k = 0; k < kBranches; ++k)
        scaleSamples(count - rampLength, src + rampLength, branches.buffers[k] + rampLength, gains[k]);
}

/// Out of line, so that a fade, which has one output, does not pay for this function's frame.
template <class Sample>
[[gnu::noinline]] void rampInChunks(int32_t count, int32_t rampLength, const Sample* src,
                                    const Branches<Sample>& branches) {
    // Each chunk reads `src` from the start again, so with several branches none may be `src`, or
    // later ones would scale samples already scaled.
    for (int32_t first = 0; first < branches.count; first += kMaxUnrolledBuffers) {
        const Branches<Sample> chunk = branches.slice(first, kMaxUnrolledBuffers);
        withUnrolledCount(chunk.count,
                          [&](auto size) { rampTogether<size.value>(count, rampLength, src, chunk); });
    }
}

} // namespace

template <class Sample>
void SplitterPasses<Sample>::split(int32_t count, int32_t rampLength, const Sample* src,
                                   const Branches<Sample>& branches) {
    // One nonzero increment keeps the ramp for all branches; those with zero just add nothing.
    if (!branches.anyRamps())
        rampLength = 0;
    if (branches.count == 1)
        ramp(count, rampLength, src, branches.buffers[0], branches.gains[0], branches.increments[0]);
    else
        rampInChunks(count, rampLength, src, branches);
}

template <class Sample>
float SplitterPasses<Sample>::ramp(int32_t count, int32_t rampLength, const Sample* src, Sample* dst,
                                   float gain, float increment) {
    // Must come first, as its result is the gain for the remaining frames.
    gain = runRamp(rampLength, src, dst, gain, increment);
    scaleSamples(count - rampLength, src + rampLength, dst + rampLength, gain);
    return gain;
}

template <class Sample>
void SplitterPasses<Sample>::applyCurve(int32_t count, const Sample* src, const float* gainCurve,
                                        Sample* dst) {
    forEachFrame(count, [=](Index i) { dst[i] = src[i] * gainCurve[i]; });
}

template <class Sample>
void SplitterPasses<Sample>::copyWithPeak(int32_t count, const Sample* src, Sample* dst, Sample& peak) {
    Peak<Sample> copied;
    // The peak gathers in a local, and `peak` is touched once, after the loop.
    forEachFrame(count, [&](Index i) { copied.add(dst[i] = src[i]); });
    copied.raise(peak);
}

template struct SplitterPasses<float>;
template struct SplitterPasses<double>;

class Splitters final : public ISplitters, FloatSplitterKernels, DoubleSplitterKernels {
public:
    Isa kindId() const override { return Isa::GEN; }
};

// The caller owns the new set.
ISplitters* newSplitters() {
    return new Splitters;
}

} // namespace Kestrova::DSP::QUARN_DSP_BUILD
