/*
 * Implements the buffer primitives for float and double: adding, copying, summing, ring exchange,
 * alternating offsets and a level test. Simple kernels hand a per-frame body to `forEachFrame`;
 * those over several buffers go through `forEachFrameOfMany`, which fixes small buffer counts at
 * compile time. The unscaled variants forward to the general ones. Because frames may be processed
 * several at a time, buffers given to those loops must be identical or fully apart. `Primitives`
 * gathers both sample types into one object.
 */
#include "dsp/generic/builds.h"
#include "dsp/generic/loops.h"
#include "dsp/generic/primitive_kernels.h"

namespace Kestrova::DSP::QUARN_DSP_BUILD {
namespace {

/// Runs `body(i, bufferCount)` for each frame: on a path of its own for each small number of
/// buffers, on a general one for more, and not at all for none.
template <class Body>
[[gnu::flatten]] void forEachFrameOfMany(int32_t count, int32_t bufferCount, Body body) {
    // From 1 to 8 buffers, the count comes from a compile-time constant, so after inlining the
    // loop inside `body` has a known length. Nine or more pass as a run-time value.
    withBufferCount(bufferCount,
                    [=](int32_t buffers) { forEachFrame(count, [=](Index i) { body(i, buffers); }); });
}

// Needs at least one source, as the first is read unconditionally. `forEachFrameOfMany` ensures
// this by skipping the body for a count below one.
template <class Sample>
Sample sumAt(Index i, const Sample* const* srcs, int32_t srcCount) {
    Sample sum = srcs[0][i];
    for (int32_t k = 1; k < srcCount; ++k)
        sum += srcs[k][i];
    return sum;
}

/// Calls `apply(sample, value)` for the even samples and `apply(sample, -value)` for the odd ones.
template <class Sample, class Apply>
void alternate(int32_t count, Sample* buffer, Sample value, Apply apply) {
    // Going by pairs gives each position a fixed sign, with no state carried between frames. For 5
    // samples, two pairs cover 0 to 3 and the last, at even index 4, takes the positive value.
    forEachFrame(count / 2, [=](Index pair) {
        apply(buffer[2 * pair], value);
        apply(buffer[2 * pair + 1], -value);
    });
    if (count % 2 == 1)
        apply(buffer[count - 1], value);
}

} // namespace

template <class Sample>
bool AccumulateKernels<Sample>::add(int32_t count, const Sample* src, Sample* dst) {
    forEachFrame(count, [=](Index i) { dst[i] += src[i]; });
    return true;
}

template <class Sample>
bool AccumulateKernels<Sample>::addToMany(int32_t count, const Sample* src, Sample* const* dsts,
                                          int32_t dstCount) {
    forEachFrameOfMany(count, dstCount, [=](Index i, int32_t buffers) {
        // Read once before any write, since `src` may also be one of the destinations: the later
        // ones still get the original sample.
        const Sample sample = src[i];
        for (int32_t k = 0; k < buffers; ++k)
            dsts[k][i] += sample;
    });
    return true;
}

template <class Sample>
bool AccumulateKernels<Sample>::addMany(int32_t count, const Sample* const* srcs, Sample* dst,
                                        int32_t srcCount) {
    // The sources are summed before `dst` is added, which fixes the order of rounding.
    forEachFrameOfMany(count, srcCount, [=](Index i, int32_t buffers) { dst[i] += sumAt(i, srcs, buffers); });
    return true;
}

template <class Sample>
bool AccumulateKernels<Sample>::addUnscaled(int32_t count, const Sample* src, Sample* dst) {
    // The qualified call bypasses virtual dispatch, so a derived class that overrides `add` does
    // not change this method.
    return AccumulateKernels::add(count, src, dst);
}

template <class Sample>
bool AccumulateKernels<Sample>::addManyUnscaled(int32_t count, const Sample* const* srcs, Sample* dst,
                                                int32_t srcCount) {
    return AccumulateKernels::addMany(count, srcs, dst, srcCount);
}

template <class Sample>
bool CopyKernels<Sample>::copyScaled(int32_t count, const Sample* src, Sample* dst, float gain) {
    // Unit gain copies the bytes, which preserves every bit pattern, even a signalling NaN that a
    // product would quiet.
    if (gain == 1)
        copySamples(count, src, dst);
    else
        scaleSamples(count, src, dst, gain);
    return true;
}

template <class Sample>
bool CopyKernels<Sample>::copyToMany(int32_t count, const Sample* src, Sample* const* dsts,
                                     int32_t dstCount) {
    for (int32_t k = 0; k < dstCount; ++k)
        copySamples(count, src, dsts[k]);
    return true;
}

template <class Sample>
bool CopyKernels<Sample>::sumScaled(int32_t count, const Sample* const* srcs, Sample* dst, int32_t srcCount,
                                    float gain) {
    // No sources means silence, a case `sumAt` cannot take. One source goes to `copyScaled` to
    // gain its plain copy at unit gain.
    if (srcCount < 1)
        clearSamples(count, dst);
    else if (srcCount == 1)
        CopyKernels::copyScaled(count, srcs[0], dst, gain);
    else
        forEachFrameOfMany(count, srcCount,
                           [=](Index i, int32_t buffers) { dst[i] = sumAt(i, srcs, buffers) * gain; });
    return true;
}

template <class Sample>
bool CopyKernels<Sample>::copy(int32_t count, const Sample* src, Sample* dst) {
    return CopyKernels::copyScaled(count, src, dst, 1);
}

template <class Sample>
bool CopyKernels<Sample>::sum(int32_t count, const Sample* const* srcs, Sample* dst, int32_t srcCount) {
    return CopyKernels::sumScaled(count, srcs, dst, srcCount, 1);
}

template <class Sample>
bool BufferOpsKernels<Sample>::copyScaledWithPeak(int32_t count, const Sample* src, Sample* dst, Sample* peak,
                                                  float gain) {
    Peak<Sample> written;
    // The peak is taken from the scaled sample as stored, not from the input.
    forEachFrame(count, [&](Index i) { written.add(dst[i] = src[i] * gain); });
    // An empty block, or one of NaNs alone, leaves `*peak` unchanged.
    written.raise(*peak);
    return true;
}

template <class Sample>
bool BufferOpsKernels<Sample>::exchangeRing(int32_t count, const Sample* src, Sample* dst, Sample* ring,
                                            int32_t ringSize, int32_t writePos, int32_t readPos) {
    // This also rejects a ring size below one, which no position can satisfy, so the remainders
    // below never divide by zero.
    if (writePos < 0 || writePos >= ringSize || readPos < 0 || readPos >= ringSize)
        return false;

    Index write = writePos, read = readPos;
    // Ring size 8, write 6, read 2, count 5: the first piece is 2 frames, up to the ring's end.
    // Then write is 0 and read 4, and the remaining 3 fit. `dst[4]` receives `src[0]`, a delay of
    // 4. A piece is never empty, so the loop ends.
    for (Index done = 0; done < count;) {
        // A piece ends before it would overwrite samples not yet read, and at the ring's end.
        const Index piece = smaller(count - done, (write < read ? read : ringSize) - write);
        const Index beforeWrap = smaller(piece, ringSize - read);
        // Storing comes first because the read range may run into samples just written; at equal
        // positions the input passes straight through. It also lets `dst` be `src`.
        copySamples(piece, src + done, ring + write);
        copySamples(beforeWrap, ring + read, dst + done);
        // Copies nothing unless the read range wraps.
        copySamples(piece - beforeWrap, ring, dst + done + beforeWrap);
        write = (write + piece) % ringSize;
        read = (read + piece) % ringSize;
        done += piece;
    }
    return true;
}

template <class Sample>
bool BufferOpsKernels<Sample>::fillAlternating(int32_t count, Sample* buffer, Sample value) {
    // Alternating a zero would leave negative zeros in the odd samples; clearing gives positive
    // ones throughout.
    if (value == 0)
        clearSamples(count, buffer);
    else
        alternate(count, buffer, value, [](Sample& sample, Sample signedValue) { sample = signedValue; });
    return true;
}

template <class Sample>
bool BufferOpsKernels<Sample>::addAlternating(int32_t count, Sample* buffer, Sample value) {
    if (value != 0)
        alternate(count, buffer, value, [](Sample& sample, Sample signedValue) { sample += signedValue; });
    return true;
}

template <class Sample>
bool BufferOpsKernels<Sample>::exceedsThreshold(int32_t count, const Sample* buffer, float threshold) {
    // A loop that may end at any frame is not vectorised, so this one ends between stretches.
    constexpr Index kStretch = 64;
    // 150 frames make stretches of 64, 64 and 22; a loud sample at frame 70 ends the search after
    // the second.
    for (Index first = 0; first < count; first += kStretch) {
        int32_t above = 0;
        // The comparison is strict, and a NaN never counts as above.
        forEachFrame(smaller(count - first, kStretch),
                     [&](Index i) { above += magnitude(buffer[first + i]) > threshold; });
        if (above > 0)
            return true;
    }
    return false;
}

// The member definitions live in this source file, so code that only includes the header links
// against these instantiations. Another sample type needs its own lines.
template class AccumulateKernels<float>;
template class AccumulateKernels<double>;
template class CopyKernels<float>;
template class CopyKernels<double>;
template class BufferOpsKernels<float>;
template class BufferOpsKernels<double>;

// The kernels are private bases, so outside code reaches them through the public interface.
class Primitives final : public IPrimitives,
                         FloatAccumulateKernels,
                         DoubleAccumulateKernels,
                         FloatCopyKernels,
                         DoubleCopyKernels,
                         FloatBufferOpsKernels,
                         DoubleBufferOpsKernels {
public:
    Isa kindId() const override { return Isa::GEN; }
};

// Each call allocates a new object and keeps no pointer to it; the caller owns it.
IPrimitives* newPrimitives() {
    return new Primitives;
}

} // namespace Kestrova::DSP::QUARN_DSP_BUILD
