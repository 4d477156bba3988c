/*
 * Checks which kernel set the holders and factories pick for an instruction set. Holder tests
 * compare the kindId of the chosen set with fixed expectations. Factory tests compare dynamic
 * types with the sets that setsOf returns, and expect a runtime_error for a value without a
 * mapping.
 */
#include "dsp/support.h"

#include <typeinfo>

namespace Kestrova::DSP {
namespace {

TEST(Factories, PickTheSetForEachInstructionSet) {
    // The chosen kind need not equal the requested value: AVX gets generic primitives but SSE3
    // splitters, while plain SSE gets the SSE3 kind for both.
    constexpr Isa kGeneric = Isa::GEN, kSse = Isa::SSE3;
    const struct {
        std::vector<Isa> isas;
        Isa primitives, splitters;
    } cases[] = {
        {{Isa::UNDEFINED, Isa::GEN, Isa::MMX}, kGeneric, kGeneric},
        {{Isa::SSE, Isa::SSE2}, kSse, kSse},
        {{Isa::SSE3, Isa::SSSE3, Isa::SSE41, Isa::SSE42, Isa::AVX}, kGeneric, kSse},
        {{Isa::AVX2, Isa::AVX512F, Isa::A32, Isa::A64}, kGeneric, kGeneric},
    };
    for (const auto& [isas, primitives, splitters] : cases)
        for (const Isa isa : isas) {
            SCOPED_TRACE(CPU::isaName(isa));
            EXPECT_EQ(ConverterHolder(isa).impl->kindId(), kGeneric);
            EXPECT_EQ(MathHolder(isa).impl->kindId(), kGeneric);
            EXPECT_EQ(PrimitivesHolder(isa).impl->kindId(), primitives);
            EXPECT_EQ(SplittersHolder(isa).impl->kindId(), splitters);
        }
}

TEST(Factories, PickTheFastestBuildThatRuns) {
    // Takes the last element of `sets` as the expected one, so callers list the preferred build
    // last. Going through references to the objects makes typeid report their dynamic types.
    const auto expectLast = [](auto made, auto sets) {
        const auto &actual = *made, &expected = *sets.back().set;
        EXPECT_STREQ(typeid(actual).name(), typeid(expected).name());
    };
    expectLast(createConverter(Isa::GEN), setsOf(Baseline::newConverter, Avx2::newConverter));
    expectLast(createPrimitives(Isa::GEN), setsOf(Baseline::newPrimitives, Avx2::newPrimitives));
    expectLast(createSplitters(Isa::GEN), setsOf(Baseline::newSplitters, Avx2::newSplitters));
    expectLast(createMath(Isa::GEN), setsOf(Baseline::newMath, Avx2::newMath));
}

TEST(Factories, RefuseAValueThatIsNoInstructionSet) {
    const auto complaint = [](auto factory, uint64_t value) -> std::string {
        try {
            factory(Isa{value});
            return "none";
        } catch (const std::runtime_error& error) {
            return error.what();
        }
    };
    EXPECT_EQ(complaint(createConverter, 14), "no mapping for 14");
    EXPECT_EQ(complaint(createPrimitives, 14), "no mapping for 14");
    // The message shows just the low 32 bits as a signed number, so 0x100000003 reads 3 and
    // UINT64_MAX reads -1.
    EXPECT_EQ(complaint(createSplitters, 0x100000003), "no mapping for 3");
    EXPECT_EQ(complaint(createMath, UINT64_MAX), "no mapping for -1");
}

TEST(KernelSetHolder, KeepsItsOwnSetWhenItCreatesAnother) {
    const SplittersHolder holder(Isa::GEN);
    EXPECT_EQ(holder.create(Isa::SSE)->kindId(), Isa::SSE3);
    EXPECT_EQ(holder.impl->kindId(), Isa::GEN);
}

} // namespace
} // namespace Kestrova::DSP
