/*
 * Checks each set of splitter kernels against the loops in Reference, bit for bit. A Call makes
 * its input twice: expectations are written into `expected`, the kernel works on `buffers`, and
 * then all buffers are compared, so a damaged source shows too. Expectations read `buffers` and
 * `gains`, so they have to be computed before the kernel runs, as it may work in place. The
 * fixture walks the combinations of sets, lengths and branches; the long fade and the gain steps
 * set up their own calls.
 */
#include "dsp/reference.h"
#include "dsp/support.h"

namespace Kestrova::DSP {
namespace {

using Reference::AfterRamp;

auto splitterSets() {
    return setsOf(Baseline::newSplitters, Avx2::newSplitters, createSplitters(Isa::SSE));
}

/// One call: its arguments, and what it should make of them.
template <class Sample>
struct Call {
    ISplitters& set;
    int count, rampLength, branchCount;
    bool inPlace;

    // Stays ahead of the data, whose initialisers draw from it in the order of declaration.
    Generator generator{};
    // The branches come first, then the source, then a separate destination. With 3 branches,
    // buffer 3 is the source and 4 the destination; in place, 3 is both and 4 has to stay as it
    // was.
    Buffers<Sample> buffers = generator.several<Sample>(branchCount + 2, count, Signal::tame);
    Buffers<Sample> expected = buffers;
    Buffer<float> gains = generator.samples<float>(branchCount, Signal::tame);
    Buffer<float> increments = generator.samples<float>(branchCount, Signal::tame);

    ISplitter<Sample>& kernels() { return set; }
    Sample* const* branches() { return branchCount > 0 ? buffers.pointers() : nullptr; }
    Sample* src() { return buffers[branchCount]; }
    Sample* dst() { return buffers[branchCount + !inPlace]; }
    Sample* expectedDst() { return expected[branchCount + !inPlace]; }

    // Clamps the ramp to the frames there are: 12 of 7 frames ramps 7, and -4 of 9 ramps none.
    // Float kernels of the SSE3 kind sum the gain in four lanes, which can round differently from
    // a single sum, so `after` matters to them alone.
    float expectRamp(Sample* output, float gain, float increment, AfterRamp after = AfterRamp::computed) {
        const int length = std::clamp(rampLength, 0, std::max(count, 0));
        return set.kindId() == Isa::SSE3 && std::is_same_v<Sample, float>
                   ? Reference::rampInLanes(count, length, src(), output, gain, increment, after)
                   : Reference::ramp(count, length, src(), output, gain, increment);
    }

    /// Answers the gains that the branches reach.
    Buffer<float> expectBranches(AfterRamp after = AfterRamp::computed) {
        Buffer<float> reached(branchCount);
        for (int k = 0; k < branchCount; ++k)
            reached[k] = expectRamp(expected[k], gains[k], increments[k], after);
        return reached;
    }
};

template <class Sample>
class Splitters : public testing::Test {
protected:
    /// Runs `body` on calls of every kind, and compares the buffers afterwards.
    static void forEachCall(const std::function<void(Call<Sample>&)>& body) {
        const struct {
            int count, rampLength;
        } lengths[] = {{-3, 0}, {0, 0}, {3, 0}, {4, 4}, {45, 12}, {64, 64}, {21, 7}, {7, 12}, {9, -4}};
        for (const auto& [name, set] : splitterSets())
            for (const auto& [count, rampLength] : lengths)
                for (const int branchCount : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 17})
                    for (const int steady : {0, branchCount - 1, branchCount})
                        for (const bool inPlace : {false, true}) {
                            SCOPED_TRACE(testing::Message()
                                         << name << ", " << rampLength << " of " << count << " frames, "
                                         << branchCount << " branches of which " << steady << " steady"
                                         << (inPlace ? ", in place" : ""));
                            Call<Sample> call{*set, count, rampLength, branchCount, inPlace};
                            // The steady branches come first. Without branches `steady` is also
                            // -1, for which nothing is filled.
                            std::fill_n(call.increments.begin(), steady, 0.f);
                            body(call);
                            EXPECT_TRUE(sameBits(call.buffers, call.expected));
                            // Ends the walk at the first failing combination, failures inside
                            // `body` included.
                            if (HasFailure())
                                return;
                        }
    }
};

TYPED_TEST_SUITE(Splitters, Precisions);

TYPED_TEST(Splitters, RampEachBranchByItsOwnGain) {
    this->forEachCall([](Call<TypeParam>& c) {
        c.expectBranches();
        EXPECT_TRUE(c.kernels().split(c.count, c.rampLength, c.src(), c.branches(), c.gains, c.increments,
                                      c.branchCount));
    });
}

TYPED_TEST(Splitters, ApplyAGainCurveAndStoreTheGainsReached) {
    this->forEachCall([](Call<TypeParam>& c) {
        Buffer<float> curve = c.generator.template samples<float>(c.count);
        // Kept for the last check, since the gains reached are expected back in `c.gains`. Frames
        // after the ramp go on from the last running sum here, not from start + length *
        // increment.
        const Buffer<float> reached = c.expectBranches(AfterRamp::running);
        for (int i = 0; i < c.count; ++i)
            c.expectedDst()[i] = c.src()[i] * curve[i];
        EXPECT_TRUE(c.kernels().splitWithGainCurve(c.count, c.rampLength, c.src(), curve, c.dst(),
                                                   c.branches(), c.gains, c.increments, c.branchCount));
        EXPECT_TRUE(sameBits(c.gains, reached));
    });
}

TYPED_TEST(Splitters, RampTheMainDestination) {
    // The falling ramp can cross zero: 64 steps of -0.013 take 0.7 to about -0.13.
    for (const float increment : {0.f, -0.013f})
        this->forEachCall([=](Call<TypeParam>& c) {
            c.expectBranches();
            c.expectRamp(c.expectedDst(), 0.7f, increment);
            EXPECT_TRUE(c.kernels().splitWithGainRamp(c.count, c.rampLength, c.src(), c.dst(), c.branches(),
                                                      c.gains, c.increments, c.branchCount, 0.7f, increment));
        });
}

TYPED_TEST(Splitters, CopyToTheMainDestinationAndRaiseThePeak) {
    this->forEachCall([](Call<TypeParam>& c) {
        // A copy has to keep the bits of a signaling NaN, which arithmetic would make quiet. The
        // peak passes over it, because a NaN never compares greater.
        if (c.count > 0)
            c.src()[c.count / 2] = c.expected[c.branchCount][c.count / 2] =
                std::numeric_limits<TypeParam>::signaling_NaN();
        c.expectBranches();
        std::copy_n(c.src(), c.count, c.expectedDst());
        // A call without frames has to leave this value alone.
        TypeParam peak = 0.8f;
        const TypeParam expectedPeak = Reference::peakOf(c.count, c.src(), peak);
        EXPECT_TRUE(c.kernels().splitWithPeak(c.count, c.rampLength, c.src(), c.dst(), c.branches(), c.gains,
                                              c.increments, c.branchCount, &peak));
        EXPECT_EQ(peak, expectedPeak);
    });
}

TYPED_TEST(Splitters, KeepTheBitsOfARunningSumThroughALongFade) {
    constexpr int kCount = 492;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Adding step by step can differ from a shortcut: from 1 by 0x1p-26 a single running sum stays
    // at 1, whereas 1 + 488 * 0x1p-26 is about 1.0000073.
    std::vector<std::pair<float, float>> fades = {{0, 1.f / 240},           // In,
                                                  {1, -1.f / 240},          // out and on through zero,
                                                  {1 + 0x1p-23f, 0x3p-24f}, // with a tie at each step,
                                                  {1, 0x1p-26f},            // by too little to move,
                                                  {-1e-38f, 1e-40f},        // through the denormals,
                                                  {-3e38f, 5e37f},          // and to infinity.
                                                  {-0.f, -0.f},
                                                  {kInfinity, -1},
                                                  {0, kInfinity}};
    Generator generator;
    // The exponent runs from 0 down to -23.
    for (int i = 0; i < 200; ++i)
        fades.push_back({static_cast<float>(generator.noise()),
                         std::ldexp(static_cast<float>(generator.noise()), -i % 24)});

    for (const auto& [name, set] : splitterSets())
        for (const auto& [start, increment] : fades) {
            // The ramp takes 488 frames, a multiple of four, and the last 4 keep the gain reached.
            Call<TypeParam> c{*set, kCount, kCount - 4, 1, true};
            c.gains[0] = start;
            c.increments[0] = increment;
            const Buffer<float> reached = c.expectBranches(AfterRamp::running);
            // A curve of ones leaves the destination, here the source itself, unchanged, so only
            // the branch needs an expectation.
            Buffer<float> unity(kCount);
            std::fill(unity.begin(), unity.end(), 1.f);
            c.kernels().splitWithGainCurve(kCount, c.rampLength, c.src(), unity, c.dst(), c.branches(),
                                           c.gains, c.increments, 1);
            ASSERT_TRUE(sameBits(c.buffers, c.expected)) << name << " from " << start << " by " << increment;
            ASSERT_TRUE(sameBits(c.gains, reached));
        }
}

TYPED_TEST(Splitters, StepTheGainBeforeEachFrameOfAFade) {
    for (const auto& [name, set] : splitterSets()) {
        ISplitter<TypeParam>& kernels = *set;
        Buffer<TypeParam> buffer{1, 1, 1, 1, 1};
        // The first frame already gets 1 - 0.125 = 0.875, and the fifth, past the ramp, keeps 0.5.
        // These gains are exact in binary, so one sum and four lanes agree.
        kernels.splitWithGainRamp(5, 4, buffer, buffer, nullptr, nullptr, nullptr, 0, 1, -0.125f);
        EXPECT_TRUE(sameBits(buffer, {0.875, 0.75, 0.625, 0.5, 0.5})) << name;
    }
}

} // namespace
} // namespace Kestrova::DSP
