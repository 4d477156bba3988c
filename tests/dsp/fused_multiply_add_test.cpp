// The baseline build's own fused multiply-add, on operands that a conversion rarely meets.
#define QUARN_DSP_BUILD Baseline
#include "dsp/generic/fused_multiply_add.h"

#include "dsp/reference.h"
#include "dsp/support.h"

namespace Kestrova::DSP {
namespace {

using Baseline::fusedMultiplyAdd;

template <class Real>
class FusedMultiplyAdd : public testing::Test {};
TYPED_TEST_SUITE(FusedMultiplyAdd, Precisions);

// With a = 1 + ulp the product is 1.5 + 1.5 ulp, and the tie goes up to the even 1.5 + 2 ulp, so
// only a negative addend changes the result. With a = 1 + 3 ulp it is 1.5 + 4.5 ulp and the tie
// goes down to 4 ulp, so only a positive addend does.
TYPED_TEST(FusedMultiplyAdd, LetsTheSmallestAddendBreakATie) {
    constexpr TypeParam kUlp = std::numeric_limits<TypeParam>::epsilon();
    constexpr TypeParam kTiny = std::numeric_limits<TypeParam>::min();
    // Each product lies halfway between two neighbours, and no wider type holds its sum with `kTiny`.
    const struct {
        TypeParam a, c, expected;
    } cases[] = {{1 + kUlp, 0, 1.5f + 2 * kUlp},         {1 + kUlp, -kTiny, 1.5f + kUlp},
                 {1 + kUlp, kTiny, 1.5f + 2 * kUlp},     {1 + 3 * kUlp, 0, 1.5f + 4 * kUlp},
                 {1 + 3 * kUlp, kTiny, 1.5f + 5 * kUlp}, {1 + 3 * kUlp, -kTiny, 1.5f + 4 * kUlp}};
    for (const auto& [a, c, expected] : cases) {
        EXPECT_TRUE(sameBits(fusedMultiplyAdd(a, TypeParam{1.5}, c), expected));
        // Rounding to nearest is symmetric, so negating the product and the addend must flip
        // nothing but the sign.
        EXPECT_TRUE(sameBits(fusedMultiplyAdd(-a, TypeParam{1.5}, -c), -expected));
    }
}

TYPED_TEST(FusedMultiplyAdd, MatchesTheProcessor) {
    constexpr int kCount = 20000;
    Generator generator;
    for (const Signal signal : {Signal::tame, Signal::wild}) {
        Buffers<TypeParam> operands = generator.several<TypeParam>(3, kCount, signal);
        for (int i = 0; i < kCount; ++i) {
            const TypeParam a = operands[0][i], b = operands[1][i];
            // The second addend cancels the rounded product, which leaves its rounding error as
            // the result. A multiply followed by a separate add would give zero there.
            for (const TypeParam c : {operands[2][i], 0 - a * b})
                ASSERT_TRUE(sameBits(fusedMultiplyAdd(a, b, c), Reference::fused(a, b, c)))
                    << std::hexfloat << a << " * " << b << " + " << c;
        }
    }
}

} // namespace
} // namespace Kestrova::DSP
