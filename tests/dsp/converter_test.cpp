/*
 * Holds the baseline and the AVX2 sample converters to a plain reference, bit for bit.
 * `Conversion::check` takes a pointer to one operation and runs it for each converter over many
 * counts, signals and gains; the operation's signature picks the `run` overload that prepares
 * buffers, calls kernel and reference, and compares. Since the reference could be wrong in the
 * same way as the kernels, the tests after the typed ones use values worked out by hand. They
 * cover scaling, rounding, clipping, shifts out of range and NaN, and the last one covers the
 * change between float and double.
 */
#include "dsp/reference.h"
#include "dsp/support.h"

namespace Kestrova::DSP {
namespace {

using namespace Reference;

auto converters() {
    return setsOf(Baseline::newConverter, Avx2::newConverter);
}

// Handed on by value, so a `run` overload can set the shift in its own copy of the format.
struct Trial {
    Format format;
    int count;
    Signal signal;
    float gain1, gain2;
};

/// Holds an operation to the reference. Its signature tells its shape.
template <class Sample>
class Conversion : public testing::Test {
protected:
    // The default argument is evaluated where `check` is called, so a failure names the line of
    // the operation in the test and not a line in here.
    template <class Interface, class Result, class... Arguments>
    void check(Result (Interface::*operation)(Arguments...), Format format, int line = __builtin_LINE()) {
        for (const auto& [name, set] : converters()) {
            Interface& kernels = *set;
            // Binds the converter and keeps the operation's exact parameter list. That type is
            // what selects among the `run` overloads, so an operation of a new shape needs an
            // overload of its own.
            const std::function<Result(Arguments...)> kernel = [&](Arguments... arguments) {
                return (kernels.*operation)(arguments...);
            };
            const testing::ScopedTrace trace(__FILE__, line, name);
            forEachTrial(format, [&](Trial trial) { run(kernel, trial); });
        }
    }

private:
    template <class Signature>
    using Kernel = const std::function<Signature>&;

    // Tried only by the overloads whose kernels take a shift. Shifts outside 0 to 31 are tested by
    // hand further down.
    static constexpr int kShifts[] = {0, 1, 6, 7, 8, 12, 14, 16, 31};

    static void forEachTrial(Format format, const std::function<void(Trial)>& body) {
        // The pairs cover unity on both sides, unity beside a fraction, a negative gain and zero.
        // Mono kernels use only the first of each pair.
        const std::pair<float, float> gains[] = {{1, 1}, {1, 0.3f}, {-0.7f, 1}, {0, 2}};
        for (const int count : kCounts)
            for (const Signal signal : kSignals)
                for (const auto& [gain1, gain2] : gains) {
                    // The first failure ends the trials, and as it belongs to the whole test,
                    // later `check` calls in that test try nothing either. One broken kernel thus
                    // gives one report and not thousands.
                    if (HasFailure())
                        return;
                    SCOPED_TRACE(testing::Message()
                                 << count << " frames of signal " << static_cast<int>(signal) << ", gains "
                                 << gain1 << " and " << gain2);
                    body({format, count, signal, gain1, gain2});
                }
    }

    Buffer<Sample> clientSamples(Trial t) {
        // The range follows the format's full scale, and the shift overloads set the format's
        // shift before they come here.
        return generator.samples<Sample>(t.count, t.signal, t.format.fullScale());
    }

    Buffer<uint8_t> driverSamples(Trial t, int channels) {
        // Any bytes make a valid integer sample, so random ones will do, and the signal has no
        // effect on them.
        Buffer<uint8_t> buffer = generator.bytes(t.count * channels * t.format.bytes);
        if (t.format.isFloat()) {
            // For a float format the random bytes are replaced by the encoded signal, so that the
            // samples have the magnitudes which the trial asks for.
            Buffer<float> samples = generator.samples<float>(t.count * channels, t.signal);
            encode<float>(t.format, {samples, 1}, {}, buffer, t.count * channels);
        }
        return buffer;
    }

    /// Input, mono.
    void run(Kernel<void(const void*, Sample*, int32_t, float)> kernel, Trial t) {
        Buffer<uint8_t> src = driverSamples(t, 1);
        Buffer<Sample> dst(t.count), expected(t.count);
        kernel(src, dst, t.count, t.gain1);
        decode<Sample>(t.format, src, expected, t.count, t.gain1);
        EXPECT_TRUE(sameBits(dst, expected)) << "shift " << t.format.shift;
    }

    /// Input, mono with a shift.
    void run(Kernel<void(const void*, Sample*, int32_t, int32_t, float)> kernel, Trial t) {
        for (const int shift : kShifts) {
            // Tells the reference about the shift; the lambda below tells the kernel. With both
            // bound, the plain mono overload does the rest.
            t.format.shift = shift;
            run([&](const void* src, Sample* dst, int32_t count,
                    float gain) { kernel(src, dst, count, shift, gain); },
                t);
        }
    }

    /// Input, stereo.
    void run(Kernel<void(const void*, Sample*, Sample*, int32_t, float, float)> kernel, Trial t) {
        Buffer<uint8_t> src = driverSamples(t, 2);
        // Both sides start with the same contents, so a sample that the kernel fails to write
        // differs from the reference's and shows.
        Buffers<Sample> dsts = generator.several<Sample>(2, t.count), expected = dsts;
        kernel(src, dsts[0], dsts[1], t.count, t.gain1, t.gain2);
        // The last two arguments pick the channel out of the interleaved frames: the left samples
        // are at 0, 2, 4 and the right ones at 1, 3, 5.
        decode<Sample>(t.format, src, expected[0], t.count, t.gain1, 0, 2);
        decode<Sample>(t.format, src, expected[1], t.count, t.gain2, 1, 2);
        EXPECT_TRUE(sameBits(dsts, expected));
    }

    void runMonoOutput(Kernel<float(Sample*, void*)> kernel, Trial t, bool clearsSource) {
        // The copy is what the source must look like in the end: unchanged, or all zeros where the
        // kernel was told to clear it.
        Buffer<Sample> src = clientSamples(t), srcAfterwards = src;
        Buffer<uint8_t> dst(t.count * t.format.bytes), expected = dst;
        // The reference has to read the source before the kernel runs, because the kernel may
        // clear it.
        const float peak = encode<Sample>(t.format, {src, t.gain1}, {}, expected, t.count);
        if (clearsSource)
            std::fill(srcAfterwards.begin(), srcAfterwards.end(), 0);
        // This is where the kernel runs, so the two comparisons below have to stay after it. The
        // peak is compared by its bits as well.
        EXPECT_TRUE(sameBits(kernel(src, dst), peak)) << "shift " << t.format.shift;
        EXPECT_TRUE(sameBits(dst, expected)) << "shift " << t.format.shift;
        EXPECT_TRUE(sameBits(src, srcAfterwards));
    }

    /// Output, mono.
    void run(Kernel<float(const Sample*, void*, int32_t, float)> kernel, Trial t) {
        runMonoOutput([&](Sample* src, void* dst) { return kernel(src, dst, t.count, t.gain1); }, t, false);
    }

    /// Output, mono with clearing.
    void run(Kernel<float(Sample*, void*, int32_t, bool, float)> kernel, Trial t) {
        // Both values are needed: one shows that the source is cleared on request, the other that
        // it is otherwise left alone.
        for (const bool clear : {false, true})
            runMonoOutput([&](Sample* src, void* dst) { return kernel(src, dst, t.count, clear, t.gain1); },
                          t, clear);
    }

    /// Output, mono with clearing and a shift.
    void run(Kernel<float(Sample*, void*, int32_t, bool, int32_t, float)> kernel, Trial t) {
        for (const int shift : kShifts) {
            // Set before the inner call, which draws the source and encodes the expected bytes by
            // this format.
            t.format.shift = shift;
            run([&](Sample* src, void* dst, int32_t count, bool clear,
                    float gain) { return kernel(src, dst, count, clear, shift, gain); },
                t);
        }
    }

    /// Output, mixed.
    void run(Kernel<float(const Sample*, const Sample*, void*, int32_t, float, float)> kernel, Trial t) {
        // Two draws from one generator, so that a kernel which reads one source twice or swaps the
        // gains is found out.
        Buffer<Sample> a = clientSamples(t), b = clientSamples(t);
        Buffer<uint8_t> dst(t.count * t.format.bytes), expected = dst;
        const float peak = encode<Sample>(t.format, {a, t.gain1}, {b, t.gain2}, expected, t.count);
        EXPECT_TRUE(sameBits(kernel(a, b, dst, t.count, t.gain1, t.gain2), peak));
        EXPECT_TRUE(sameBits(dst, expected));
    }

    /// Output, mixed to two channels.
    void run(Kernel<float(const Sample*, const Sample*, void*, void*, int32_t, float, float)> kernel,
             Trial t) {
        Buffer<uint8_t> dst2(t.count * t.format.bytes), expected = dst2;
        // Makes a kernel for two destinations look like one for a single destination, by keeping
        // `dst2` back. The overload for mixed output then checks the first destination and the
        // peak, while the sources, which exist only inside that overload, are encoded here once
        // more for the second.
        const std::function first = [&](const Sample* a, const Sample* b, void* dst1, int32_t count,
                                        float gainA, float gainB) {
            encode<Sample>(t.format, {a, gainA}, {b, gainB}, expected, count);
            return kernel(a, b, dst1, dst2, count, gainA, gainB);
        };
        run(first, t);
        // Only now has the kernel filled `dst2`, and the lambda `expected`.
        EXPECT_TRUE(sameBits(dst2, expected));
    }

    /// Output, interleaved.
    void run(Kernel<void(const Sample*, const Sample*, void*, int32_t, float, float)> kernel, Trial t) {
        Buffer<Sample> left = clientSamples(t), right = clientSamples(t);
        Buffer<uint8_t> dst(t.count * 2 * t.format.bytes), expected = dst;
        kernel(left, right, dst, t.count, t.gain1, t.gain2);
        // Two passes fill one buffer, each writing every second sample. Their peaks are ignored,
        // because the interleaving kernels return none.
        encode<Sample>(t.format, {left, t.gain1}, {}, expected, t.count, 0, 2);
        encode<Sample>(t.format, {right, t.gain2}, {}, expected, t.count, 1, 2);
        EXPECT_TRUE(sameBits(dst, expected));
    }

    Generator generator;
};

TYPED_TEST_SUITE(Conversion, Precisions);

TYPED_TEST(Conversion, FromIntegersMatchesTheReference) {
    using Kernels = IIntegerToSampleConverter<TypeParam>;
    // A kernel for swapped bytes is checked against the reversed format, so the reference does the
    // swapping on its own.
    this->check(&Kernels::fromInt8, kInt8);
    this->check(&Kernels::fromInt8Stereo, kInt8);
    this->check(&Kernels::fromUint8, kUint8);
    this->check(&Kernels::fromUint8Stereo, kUint8);
    this->check(&Kernels::fromInt16, kInt16);
    this->check(&Kernels::fromInt16Stereo, kInt16);
    this->check(&Kernels::fromInt16Swapped, kInt16.reversed());
    this->check(&Kernels::fromInt16SwappedStereo, kInt16.reversed());
    this->check(&Kernels::fromInt24, kInt24);
    this->check(&Kernels::fromInt24Stereo, kInt24);
    this->check(&Kernels::fromInt24Swapped, kInt24.reversed());
    this->check(&Kernels::fromInt24SwappedStereo, kInt24.reversed());
    // The signature of `fromInt32` has a shift, which leads to the overload that goes through
    // `kShifts`.
    this->check(&Kernels::fromInt32, kInt32);
    this->check(&Kernels::fromInt32Stereo, kInt32);
    this->check(&Kernels::fromInt32Swapped, kInt32.reversed());
    this->check(&Kernels::fromInt32SwappedStereo, kInt32.reversed());
}

TYPED_TEST(Conversion, ToIntegersMatchesTheReference) {
    using Kernels = ISampleToIntegerConverter<TypeParam>;
    this->check(&Kernels::toInt8, kInt8);
    this->check(&Kernels::mixToInt8Dual, kInt8);
    this->check(&Kernels::toUint8, kUint8);
    this->check(&Kernels::mixToUint8Dual, kUint8);
    this->check(&Kernels::toInt16, kInt16);
    this->check(&Kernels::toInt16Swapped, kInt16.reversed());
    this->check(&Kernels::mixToInt16Dual, kInt16);
    this->check(&Kernels::mixToInt16DualSwapped, kInt16.reversed());
    this->check(&Kernels::toInt24, kInt24);
    this->check(&Kernels::toInt24Swapped, kInt24.reversed());
    this->check(&Kernels::mixToInt24Dual, kInt24);
    this->check(&Kernels::mixToInt24DualSwapped, kInt24.reversed());
    // Takes a clearing flag and a shift, so each trial is run for every shift with the flag both
    // off and on.
    this->check(&Kernels::toInt32, kInt32);
    this->check(&Kernels::toInt32Swapped, kInt32.reversed());
    this->check(&Kernels::mixToInt32Dual, kInt32);
    this->check(&Kernels::mixToInt32DualSwapped, kInt32.reversed());
    this->check(&Kernels::interleaveToInt8, kInt8);
    this->check(&Kernels::interleaveToUint8, kUint8);
    this->check(&Kernels::interleaveToInt16, kInt16);
    this->check(&Kernels::interleaveToInt16Swapped, kInt16.reversed());
    this->check(&Kernels::interleaveToInt24, kInt24);
    this->check(&Kernels::interleaveToInt24Swapped, kInt24.reversed());
}

TYPED_TEST(Conversion, OfFloat32MatchesTheReference) {
    using Kernels = IFloat32SampleConverter<TypeParam>;
    this->check(&Kernels::fromFloat32, kFloat32);
    this->check(&Kernels::fromFloat32Stereo, kFloat32);
    this->check(&Kernels::fromFloat32Swapped, kFloat32.reversed());
    this->check(&Kernels::fromFloat32SwappedStereo, kFloat32.reversed());
    // The plain and the dual outputs are held to the clipped format. The interleaved, the singly
    // mixed and the unclipped ones further down are held to the format without clipping.
    this->check(&Kernels::toFloat32, kClippedFloat32);
    this->check(&Kernels::toFloat32Swapped, kClippedFloat32.reversed());
    this->check(&Kernels::mixToFloat32Dual, kClippedFloat32);
    this->check(&Kernels::mixToFloat32DualSwapped, kClippedFloat32.reversed());
    this->check(&Kernels::interleaveToFloat32, kFloat32);
    this->check(&Kernels::interleaveToFloat32Swapped, kFloat32.reversed());
    this->check(&Kernels::mixToFloat32, kFloat32);
    this->check(&Kernels::mixToFloat32Swapped, kFloat32.reversed());
    this->check(&Kernels::toFloat32Unclipped, kFloat32);
    this->check(&Kernels::toFloat32UnclippedSwapped, kFloat32.reversed());
}

// The reference could share a mistake with the kernels. These values were worked out by hand.

TEST(InputConversion, MapsFullScaleToOne) {
    for (const auto& [name, set] : converters()) {
        SCOPED_TRACE(name);
        IIntegerToFloatConverter& kernels = *set;
        Buffer<float> dst(2);
        kernels.fromUint8(Buffer<uint8_t>{0, 255}, dst, 2, 1);
        // The zero of unsigned samples is 128: (0 - 128) / 128 is -1, and (255 - 128) / 128 is
        // 127/128, which is 1 - 2^-7.
        EXPECT_TRUE(sameBits(dst, {-1, 1 - 0x1p-7f}));
        kernels.fromInt16(Buffer<int16_t>{-32768, 32767}, dst, 2, 2);
        // The gain of 2 doubles -1 and 32767/32768, which gives -2 and 2 - 2^-14.
        EXPECT_TRUE(sameBits(dst, {-2, 2 - 0x1p-14f}));
        // The high byte comes first here: 80 00 00 is -2^23 and 7F FF FF is 2^23 - 1.
        kernels.fromInt24Swapped(Buffer<uint8_t>{0x80, 0, 0, 0x7F, 0xFF, 0xFF}, dst, 2, 1);
        EXPECT_TRUE(sameBits(dst, {-1, 1 - 0x1p-23f}));
        // The shift moves the low 16 bits to the top. 0x12348000 loses its 0x1234 and becomes
        // 0x80000000, which is -1; 32767 becomes 32767/32768.
        kernels.fromInt32(Buffer<int32_t>{0x12348000, 32767}, dst, 2, 16, 1);
        EXPECT_TRUE(sameBits(dst, {-1, 1 - 0x1p-15f}));
        // A negative shift counts as none. INT32_MAX has no exact float and rounds up to 1.
        kernels.fromInt32(Buffer<int32_t>{INT32_MIN, INT32_MAX}, dst, 2, -1, 1);
        EXPECT_TRUE(sameBits(dst, {-1, 1}));
        // A shift of 32 counts as 31: the 1 becomes the sign bit, which is -1, and the 2 is pushed
        // out, which leaves 0.
        kernels.fromInt32(Buffer<int32_t>{1, 2}, dst, 2, 32, 1);
        EXPECT_TRUE(sameBits(dst, {-1, 0}));
    }
}

TEST(OutputConversion, RoundsHalfAwayFromZeroAndClips) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // `scaled` is the sample in units of the integer written. Float and double differ where adding
    // a half is inexact in float: just below 0.5 the sum rounds to 1, and 8388609.5 rounds to
    // 8388610, while double keeps both and cuts them to 0 and 8388609. A shift of 16 leaves 16
    // bits, so 32768 is clipped to 32767.
    const struct {
        int shift;
        float scaled;
        int32_t fromFloat, fromDouble;
    } cases[] = {{16, 2.5f, 3, 3},
                 {16, -2.5f, -3, -3},
                 {16, 32768, 32767, 32767},
                 {16, -40000, -32768, -32768},
                 {8, 0x1.fffffep-2f, 1, 0},
                 {7, 16777215, 16777215, 16777215},
                 {0, 8388609, 8388610, 8388609},
                 {0, 0x1p31f, INT32_MAX, INT32_MAX},
                 {0, kInfinity, INT32_MAX, INT32_MAX},
                 {0, -kInfinity, INT32_MIN, INT32_MIN}};
    for (const auto& [name, set] : converters())
        for (const auto& [shift, scaled, fromFloat, fromDouble] : cases) {
            SCOPED_TRACE(testing::Message() << name << ' ' << scaled);
            // Undoes the kernel's scaling by 2^(31 - shift). With a shift of 16, 2.5 becomes 2.5 *
            // 2^-15, which the kernel brings back to 2.5 and rounds to 3.
            float narrow = std::ldexp(scaled, shift - 31);
            double wide = narrow;
            int32_t written = 0;
            // The peak is the size before clipping, so it may be above 1 and is infinite for an
            // infinite sample.
            EXPECT_EQ(
                static_cast<IFloatToIntegerConverter&>(*set).toInt32(&narrow, &written, 1, false, shift, 1),
                std::abs(narrow));
            EXPECT_EQ(written, fromFloat);
            static_cast<IDoubleToIntegerConverter&>(*set).toInt32(&wide, &written, 1, false, shift, 1);
            EXPECT_EQ(written, fromDouble);
        }
}

TEST(OutputConversion, WritesANanAsSilenceAndKeepsItFromThePeak) {
    for (const auto& [name, set] : converters()) {
        SCOPED_TRACE(name);
        IFloatToIntegerConverter& integers = *set;
        IFloat32Converter& floats = *set;
        Buffer<float> src{-0.75f, std::numeric_limits<float>::signaling_NaN()};
        Buffer<uint8_t> two(2), six(6), eight(8);
        EXPECT_EQ(integers.toUint8(src, two, 2, 1), 0.75f);
        // -0.75 * 128 + 128 is 32, and the NaN becomes 128, the middle of the unsigned range.
        EXPECT_TRUE(sameBits(two, {32, 128}));
        EXPECT_EQ(integers.toInt24(src, six, 2, false, 1), 0.75f);
        // -0.75 * 2^23 is -6291456, or 0xA00000, stored with the low byte first. The NaN becomes
        // three zeros.
        EXPECT_TRUE(sameBits(six, {0, 0, 0xA0, 0, 0, 0}));
        // The gain makes the sample -1.5. The peak reports 1.5, while the value written is clipped
        // to -1, which is BF 80 00 00 with the high byte first.
        EXPECT_EQ(floats.toFloat32Swapped(src, eight, 2, false, 2), 1.5f);
        EXPECT_TRUE(sameBits(eight, {0xBF, 0x80, 0, 0, 0, 0, 0, 0}));
        // When there is nothing but a NaN, the peak is -1, which no real sample could give, so a
        // caller must be ready for a negative peak.
        EXPECT_EQ(integers.toInt16(&src[1], two, 1, false, 1), -1);
    }
}

TEST(InputConversion, KeepsEveryBitOfAFloatAtUnityGain) {
    // Five vectors of eight floats and one sample over, so the code for the remainder is tested
    // too.
    constexpr int kCount = 41;
    Buffer<float> expected(kCount);
    // Arithmetic on a signalling NaN, even a multiplication by 1, makes it a quiet one. Its bits
    // survive only if unity gain copies the samples.
    std::fill(expected.begin(), expected.end(), std::numeric_limits<float>::signaling_NaN());
    // Room for two channels; the mono kernels read just the first half.
    Buffer<uint32_t> native(2 * kCount), swapped(2 * kCount);
    std::fill(native.begin(), native.end(), std::bit_cast<uint32_t>(expected[0]));
    std::fill(swapped.begin(), swapped.end(), __builtin_bswap32(native[0]));

    for (const auto& [name, set] : converters()) {
        IFloat32Converter& kernels = *set;
        Buffers<float> dsts = Generator().several<float>(6, kCount);
        kernels.fromFloat32(native, dsts[0], kCount, 1);
        kernels.fromFloat32Swapped(swapped, dsts[1], kCount, 1);
        kernels.fromFloat32Stereo(native, dsts[2], dsts[3], kCount, 1, 1);
        kernels.fromFloat32SwappedStereo(swapped, dsts[4], dsts[5], kCount, 1, 1);
        for (const Buffer<float>& dst : dsts)
            EXPECT_TRUE(sameBits(dst, expected)) << name;
    }
}

TEST(PrecisionConversion, AppliesTheGainInTheDestinationsPrecision) {
    // Not exact in binary, so that scaling before the conversion and scaling after it round
    // differently.
    constexpr float kGain = 0.1f;
    Generator generator;
    for (const auto& [name, set] : converters())
        for (const int count : kCounts) {
            Buffer<double> wide = generator.samples<double>(count);
            Buffer<float> narrow = generator.samples<float>(count);
            Buffers<float> floats = generator.several<float>(2, count), expectedFloats = floats;
            Buffers<double> doubles = generator.several<double>(2, count), expectedDoubles = doubles;
            for (int i = 0; i < count; ++i) {
                // The sample is narrowed first and then scaled in float; scaling the double and
                // narrowing the product could end in another last bit.
                expectedFloats[1][i] = (expectedFloats[0][i] = static_cast<float>(wide[i])) * kGain;
                // Widening is exact, and the product is formed in double. The gain is the float
                // 0.1f widened, not the double 0.1, and the kernel has to use the same value.
                expectedDoubles[1][i] = (expectedDoubles[0][i] = narrow[i]) * kGain;
            }
            set->toFloat(wide, floats[0], count);
            set->toFloatScaled(wide, floats[1], count, kGain);
            set->toDouble(narrow, doubles[0], count);
            set->toDoubleScaled(narrow, doubles[1], count, kGain);
            EXPECT_TRUE(sameBits(floats, expectedFloats)) << name << ' ' << count;
            EXPECT_TRUE(sameBits(doubles, expectedDoubles)) << name << ' ' << count;
        }
}

} // namespace
} // namespace Kestrova::DSP
