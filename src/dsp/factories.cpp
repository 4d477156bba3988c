// Which instruction set gets which kernel set.
#include "cpu/format_string.h"
#include "dsp/generic/builds.h"
#include "dsp/sse/sse_sets.h"

#include <stdexcept>

namespace Kestrova::DSP {
namespace {

void requireKnown(Isa isa, const char* family) {
    if (isa > Isa::A64)
        throw std::runtime_error(
            CPU::formatString("%s not implemented for ISA: %s", family, CPU::isaName(isa).c_str()));
}

template <class Set>
std::unique_ptr<Set> createGeneric(Set* (*newBaseline)(), Set* (*newAvx2)()) {
    return std::unique_ptr<Set>(canRunAvx2Build() ? newAvx2() : newBaseline());
}

} // namespace

// Defined here alone, in the build for any processor. Were they inline, each build would hold a copy,
// and the linker could give every caller the one that was compiled for AVX2.
template <class Sample>
IIntegerToSampleConverter<Sample>::~IIntegerToSampleConverter() = default;
template <class Sample>
IAccumulate<Sample>::~IAccumulate() = default;
template <class Sample>
ISplitter<Sample>::~ISplitter() = default;
template class IIntegerToSampleConverter<float>;
template class IIntegerToSampleConverter<double>;
template class IAccumulate<float>;
template class IAccumulate<double>;
template class ISplitter<float>;
template class ISplitter<double>;
IConverter::~IConverter() = default;
IPrimitives::~IPrimitives() = default;
ISplitters::~ISplitters() = default;
IMath::~IMath() = default;

bool canRunAvx2Build() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

std::unique_ptr<IConverter> createConverter(Isa isa) {
    requireKnown(isa, "converter");
    return createGeneric(Baseline::newConverter, Avx2::newConverter);
}

std::unique_ptr<IPrimitives> createPrimitives(Isa isa) {
    requireKnown(isa, "primitives");
    if (isa == Isa::SSE || isa == Isa::SSE2)
        return createSsePrimitives();
    return createGeneric(Baseline::newPrimitives, Avx2::newPrimitives);
}

std::unique_ptr<ISplitters> createSplitters(Isa isa) {
    requireKnown(isa, "splitters");
    if (isa >= Isa::SSE && isa <= Isa::AVX)
        return createSseSplitters();
    return createGeneric(Baseline::newSplitters, Avx2::newSplitters);
}

std::unique_ptr<IMath> createMath(Isa isa) {
    requireKnown(isa, "math");
    return createGeneric(Baseline::newMath, Avx2::newMath);
}

} // namespace Kestrova::DSP
