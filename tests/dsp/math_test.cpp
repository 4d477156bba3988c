/*
 * Holds the ramp and envelope kernels of each available math set to exact bits. The ramp is
 * compared with a formula evaluated through the reference fused multiply-add, the envelope with
 * samples written out by hand. Both tests take their sets from maths().
 */
#include "dsp/reference.h"
#include "dsp/support.h"

namespace Kestrova::DSP {
namespace {

auto maths() {
    return setsOf(Baseline::newMath, Avx2::newMath);
}

TEST(LinearRamp, FusesEachStepOntoTheStart) {
    Generator generator;
    for (const auto& [name, set] : maths())
        for (const int n : kCounts) {
            // Near zero, an error of the product would outlast the rounding to float32.
            const double start = generator.noise(), end = 0;
            Buffer<float> dst(n), expected(n);
            // The product and sum are fused in double and narrowed to float once, at the end. One
            // frame is just the start, as dividing by n - 1 would turn it into NaN.
            for (int i = 0; i < n; ++i)
                expected[i] =
                    static_cast<float>(n == 1 ? start : Reference::fused(i, (end - start) / (n - 1), start));
            set->linearRamp(n, dst, start, end);
            EXPECT_TRUE(sameBits(dst, expected)) << name << ' ' << n;
        }
}

// Sample 0 belongs to the first position, and the output runs through the last: 0 to 6 gives 7
// samples. Where two breakpoints share a position, the later value wins, so the jump starts at 0,
// not 5.
TEST(BreakpointEnvelope, JoinsTheBreakpoints) {
    const struct {
        const char* what;
        std::vector<int32_t> positions;
        std::vector<double> values;
        Buffer<float> expected;
    } cases[] = {
        {"two segments", {0, 4, 6}, {0, 1, 0}, {0, 0.25, 0.5, 0.75, 1, 0.5, 0}},
        {"a jump", {10, 10, 12}, {5, 0, 1}, {0, 0.5, 1}},
        {"a long segment", {-4, 5}, {9, 0}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"one breakpoint", {7}, {0.1}, {0.1f}},
        {"no breakpoint", {}, {}, Buffer<float>(0)},
        {"a step back", {0, 10, 2}, {0, 1, 0}, Buffer<float>(3)},
    };
    for (const auto& [name, set] : maths())
        for (const auto& [what, positions, values, expected] : cases) {
            Buffer<float> dst(expected.size());
            set->breakpointEnvelope(positions.data(), values.data(), static_cast<int32_t>(positions.size()),
                                    dst);
            EXPECT_TRUE(sameBits(dst, expected)) << name << ", " << what;
        }
}

} // namespace
} // namespace Kestrova::DSP
