// The two builds of the generic sets: one source, the same results bit for bit.
//
// Of an inline function or a template, the linker keeps whichever copy it meets first, and an AVX2
// copy would crash a processor without AVX2. So all code of this folder lives in the namespace
// `QUARN_DSP_BUILD`, which is `Baseline` or `Avx2`, and uses nothing from outside that could be left
// behind as a shared copy. That is why these functions answer plain pointers, which the caller
// owns. The test `dsp_avx2_symbols` checks the compiled objects.
#pragma once

#include "dsp/converter.h"
#include "dsp/math.h"
#include "dsp/primitives.h"
#include "dsp/splitters.h"

namespace Kestrova::DSP {

/// For any x86-64 processor.
namespace Baseline {
IConverter* newConverter();
IPrimitives* newPrimitives();
ISplitters* newSplitters();
IMath* newMath();
} // namespace Baseline

/// Only where `canRunAvx2Build`.
namespace Avx2 {
IConverter* newConverter();
IPrimitives* newPrimitives();
ISplitters* newSplitters();
IMath* newMath();
} // namespace Avx2

/// Whether the processor and the operating system offer AVX2 and FMA.
bool canRunAvx2Build();

} // namespace Kestrova::DSP
