/*
 * Compares the buffer kernels of several primitive sets, bit for bit, with plain scalar rules.
 * Most tests go through Primitives::check, which runs a kernel and its rule on equal copies of the
 * same buffers, with and without aliasing. Signaling NaNs, threshold detection and the ring delay
 * have loops of their own, because they need chosen samples or a third buffer.
 */
#include "dsp/reference.h"
#include "dsp/support.h"

namespace Kestrova::DSP {
namespace {

constexpr int kMostBuffers = 10;

// The last argument is a finished set rather than a creator. The factory answers SSE with the set
// of kind SSE3, which KeepEveryBitOfAPlainCopy singles out by its kindId.
auto primitiveSets() {
    return setsOf(Baseline::newPrimitives, Avx2::newPrimitives, createPrimitives(Isa::SSE));
}

template <class Sample>
class Primitives : public testing::Test {
protected:
    using Pointers = Sample* const*;
    using Kernel = std::function<bool(IPrimitives&, int count, Sample* one, Pointers many)>;
    using Rule = std::function<void(int i, Sample* one, Pointers many)>;

    // These three upcasts select the interface for Sample, so that a kernel's name is looked up
    // there and not among the interfaces of the other precision.
    static IAccumulate<Sample>& accumulate(IPrimitives& set) { return set; }
    static ICopy<Sample>& copier(IPrimitives& set) { return set; }
    static IBufferOps<Sample>& bufferOps(IPrimitives& set) { return set; }

    /// Holds `kernel` to what `rule` does frame by frame, given one buffer and `manyCount` more: first
    /// all apart, then with the one being the last of the many, and then the first.
    void check(int manyCount, const Kernel& kernel, const Rule& rule, int line = __builtin_LINE()) {
        for (const auto& [name, set] : primitiveSets())
            for (const int count : kCounts)
                for (const int one : {manyCount, std::max(manyCount - 1, 0), 0}) {
                    const Signal signal = one == 0 ? Signal::wild : Signal::tame;
                    // Both start out equal; the rule then changes only `expected` and the kernel
                    // only `buffers`.
                    Buffers<Sample> buffers = generator.several<Sample>(manyCount + 1, count, signal),
                                    expected = buffers;
                    const Pointers many = expected.pointers();
                    for (int i = 0; i < count; ++i)
                        rule(i, expected[one], many);
                    const testing::ScopedTrace trace(__FILE__, line, name);
                    ASSERT_TRUE(kernel(*set, count, buffers[one], buffers.pointers()));
                    // Compares the sources as well as the destinations, so a kernel that writes to
                    // a buffer it should only read fails too.
                    ASSERT_TRUE(sameBits(buffers, expected))
                        << count << " frames, " << manyCount << " buffers and number " << one;
                }
    }

    static Sample sumAt(int i, Pointers srcs, int srcCount) {
        // Starts from the first source instead of 0, because 0 + -0.0 is +0.0 and would lose the
        // sign of a single negative zero. The order of the additions matters as well, since each
        // one rounds.
        Sample sum = srcCount > 0 ? srcs[0][i] : 0;
        for (int k = 1; k < srcCount; ++k)
            sum += srcs[k][i];
        return sum;
    }

    Generator generator;
};

TYPED_TEST_SUITE(Primitives, Precisions);

TYPED_TEST(Primitives, AddOrCopyOneBuffer) {
    using Sample = TypeParam;
    for (const auto add : {&IAccumulate<Sample>::add, &IAccumulate<Sample>::addUnscaled})
        this->check(
            1,
            [&](auto& set, int count, auto dst, auto srcs) {
                return (this->accumulate(set).*add)(count, srcs[0], dst);
            },
            [](int i, auto dst, auto srcs) { dst[i] += srcs[0][i]; });
    this->check(
        1,
        [&](auto& set, int count, auto dst, auto srcs) {
            return this->copier(set).copy(count, srcs[0], dst);
        },
        [](int i, auto dst, auto srcs) { dst[i] = srcs[0][i]; });
    // For double samples the gain is still the float 0.1f widened, not the double 0.1, and the
    // rule multiplies by that same value.
    for (const float gain : {1.f, 0.1f})
        this->check(
            1,
            [&](auto& set, int count, auto dst, auto srcs) {
                return this->copier(set).copyScaled(count, srcs[0], dst, gain);
            },
            [&](int i, auto dst, auto srcs) { dst[i] = srcs[0][i] * gain; });
}

TYPED_TEST(Primitives, AddOrCopyToAnyNumberOfBuffers) {
    for (int n = 0; n <= kMostBuffers; ++n) {
        this->check(
            n,
            [&](auto& set, int count, auto src, auto dsts) {
                return this->accumulate(set).addToMany(count, src, dsts, n);
            },
            [&](int i, auto src, auto dsts) {
                // The sample is captured before the first store, since `src` may be one of `dsts`.
                // With src[i] = 3 doubling as the first destination and 4 in the second, the
                // results are 6 and 7; rereading src would give 10 for the second.
                std::for_each_n(dsts, n, [i, sample = src[i]](auto dst) { dst[i] += sample; });
            });
        this->check(
            n,
            [&](auto& set, int count, auto src, auto dsts) {
                return this->copier(set).copyToMany(count, src, dsts, n);
            },
            [&](int i, auto src, auto dsts) {
                std::for_each_n(dsts, n, [&](auto dst) { dst[i] = src[i]; });
            });
    }
}

TYPED_TEST(Primitives, SumAnyNumberOfBuffersInOrder) {
    using Sample = TypeParam;
    for (int n = 0; n <= kMostBuffers; ++n) {
        for (const auto addMany : {&IAccumulate<Sample>::addMany, &IAccumulate<Sample>::addManyUnscaled})
            this->check(
                n,
                [&](auto& set, int count, auto dst, auto srcs) {
                    return (this->accumulate(set).*addMany)(count, srcs, dst, n);
                },
                [&](int i, auto dst, auto srcs) {
                    // The sources are summed first and the old dst is added last. In float,
                    // sources 1e8 and -1e8 on a dst of 1 give 1, while starting from dst would
                    // give 0. Without sources dst is left alone, as adding 0 would turn -0.0 into
                    // +0.0.
                    dst[i] = n > 0 ? this->sumAt(i, srcs, n) + dst[i] : dst[i];
                });
        this->check(
            n,
            [&](auto& set, int count, auto dst, auto srcs) {
                return this->copier(set).sum(count, srcs, dst, n);
            },
            [&](int i, auto dst, auto srcs) { dst[i] = this->sumAt(i, srcs, n); });
        this->check(
            n,
            [&](auto& set, int count, auto dst, auto srcs) {
                // The gain is applied once, to the finished sum, as scaling each source would
                // round differently.
                return this->copier(set).sumScaled(count, srcs, dst, n, 0.1f);
            },
            [&](int i, auto dst, auto srcs) { dst[i] = this->sumAt(i, srcs, n) * 0.1f; });
    }
}

TYPED_TEST(Primitives, AlternateTheSignAndTreatZeroApart) {
    for (const TypeParam value : {0.1, 0.0, -0.0}) {
        this->check(
            0,
            [&](auto& set, int count, auto buffer, auto) {
                // The rule runs once per frame, and each call refills the buffer from frame 0
                // through i, so the last call leaves the complete pattern.
                return this->bufferOps(set).fillAlternating(count, buffer, value);
            },
            [&](int i, auto buffer, auto) { Reference::fillAlternating(i + 1, buffer, value); });
        this->check(
            0,
            [&](auto& set, int count, auto buffer, auto) {
                return this->bufferOps(set).addAlternating(count, buffer, value);
            },
            [&](int i, auto buffer, auto) {
                // True for neither 0.0 nor -0.0, so both must leave the buffer untouched; adding
                // 0.0 would turn a stored -0.0 into +0.0.
                if (value != 0)
                    buffer[i] += i % 2 == 0 ? value : -value;
            });
    }
}

TYPED_TEST(Primitives, RaiseThePeakButNeverLowerIt) {
    for (const TypeParam before : {-5.0, 0.25, 1e30})
        this->check(
            1,
            [&](auto& set, int count, auto dst, auto srcs) {
                // The peak is set anew for each run. The kernel has to come first in the
                // condition, because the expected peak is read from the scaled samples it has just
                // written to dst.
                TypeParam peak = before;
                return this->bufferOps(set).copyScaledWithPeak(count, srcs[0], dst, &peak, -0.3f) &&
                       peak == Reference::peakOf(count, dst, before);
            },
            [](int i, auto dst, auto srcs) { dst[i] = srcs[0][i] * -0.3f; });
}

TYPED_TEST(Primitives, KeepEveryBitOfAPlainCopy) {
    constexpr int kCount = 19;
    Buffer<TypeParam> src(kCount);
    // Arithmetic on a signaling NaN sets its quiet bit, so even a multiplication by 1 or an
    // addition of 0 would show up as changed bits.
    std::fill(src.begin(), src.end(), std::numeric_limits<TypeParam>::signaling_NaN());
    const TypeParam* const srcs[] = {src};
    for (const auto& [name, set] : primitiveSets()) {
        Buffers<TypeParam> dsts = this->generator.template several<TypeParam>(5, kCount);
        ICopy<TypeParam>& kernels = *set;
        // Each call fills a different buffer. A single destination, a single source or a gain of 1
        // must come down to moving the bits unchanged.
        kernels.copyToMany(kCount, src, dsts.pointers(), 1);
        kernels.copy(kCount, src, dsts[1]);
        kernels.copyScaled(kCount, src, dsts[2], 1);
        kernels.sum(kCount, srcs, dsts[3], 1);
        kernels.sumScaled(kCount, srcs, dsts[4], 1, 1);
        for (const Buffer<TypeParam>& dst : dsts)
            EXPECT_TRUE(sameBits(dst, src)) << name;

        kernels.copyToMany(kCount, src, dsts.pointers(), 2);
        // Exactly one of the two conditions has to hold: the SSE3 set must quiet float NaNs when
        // it copies to two buffers, and the others must keep every bit. dsts[1] already held an
        // exact copy, so a difference comes from this call.
        const bool quiets = set->kindId() == Isa::SSE3 && std::is_same_v<TypeParam, float>;
        EXPECT_NE(static_cast<bool>(sameBits(dsts[1], src)), quiets) << name;
    }
}

TYPED_TEST(Primitives, FindTheOneSampleAboveAThreshold) {
    constexpr float kThreshold = 0.7f;
    for (const auto& [name, set] : primitiveSets())
        for (const int count : {-3, 0, 7, 139}) {
            SCOPED_TRACE(testing::Message() << name << ' ' << count);
            IBufferOps<TypeParam>& kernels = *set;
            Buffer<TypeParam> buffer(count);
            // None of these samples counts as above the threshold: one equal to it does not exceed
            // it, and comparisons with NaN are false.
            for (int i = 0; i < count; ++i)
                buffer[i] = i % 3 == 0 ? kThreshold : std::numeric_limits<TypeParam>::quiet_NaN();
            EXPECT_FALSE(kernels.exceedsThreshold(count, buffer, kThreshold));
            for (int i = 0; i < count; ++i) {
                Buffer<TypeParam> louder = buffer;
                // The smallest magnitude above the threshold, made negative so that the kernel has
                // to compare absolute values. It visits each position in turn, and the NaNs around
                // it must not hide it.
                louder[i] = -std::nextafter(TypeParam{kThreshold}, TypeParam{1});
                EXPECT_TRUE(kernels.exceedsThreshold(count, louder, kThreshold)) << i;
            }
        }
}

TYPED_TEST(Primitives, DelayThroughARingFromAnyPositionsInIt) {
    constexpr int kRingSize = 5;
    const auto inRing = [](int position) { return position >= 0 && position < kRingSize; };
    for (const auto& [name, set] : primitiveSets())
        for (int writePos = -1; writePos <= kRingSize; ++writePos)
            for (int readPos = -1; readPos <= kRingSize; ++readPos)
                for (const auto& [count, dst] : {std::pair{-3, 1}, {3, 1}, {13, 1}, {13, 0}}) {
                    SCOPED_TRACE(testing::Message() << name << ", " << count << " frames in at " << writePos
                                                    << " and out at " << readPos);
                    Buffers<TypeParam> buffers =
                        this->generator.template several<TypeParam>(2, count, Signal::tame);
                    // The ring becomes buffer 2, so the final comparison covers its contents too.
                    buffers.push_back(this->generator.template samples<TypeParam>(kRingSize, Signal::tame));
                    Buffers<TypeParam> expected = buffers;
                    const bool valid = inRing(writePos) && inRing(readPos);
                    // Each frame is written before one is read, so equal positions pass the input
                    // straight through. With write position 3 and read position 1, three frames
                    // land in slots 3, 4 and 0, while the output takes slots 1, 2 and 3: two old
                    // samples, then the first input frame. A position outside the ring must change
                    // nothing.
                    for (int j = 0; valid && j < count; ++j) {
                        expected[2][(writePos + j) % kRingSize] = expected[0][j];
                        expected[dst][j] = expected[2][(readPos + j) % kRingSize];
                    }
                    // The result depends on the positions alone: a count of -3 still returns true
                    // when both lie in the ring. With dst 0 the delay works in place, so a frame
                    // must reach the ring before it is overwritten.
                    ASSERT_EQ(this->bufferOps(*set).exchangeRing(count, buffers[0], buffers[dst], buffers[2],
                                                                 kRingSize, writePos, readPos),
                              valid);
                    ASSERT_TRUE(sameBits(buffers, expected));
                }
}

} // namespace
} // namespace Kestrova::DSP
