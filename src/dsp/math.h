// The math family: control curves.
#pragma once

#include "dsp/kernel_set.h"

namespace Kestrova::DSP {

/// Sample `i` of a line is `i * step + start`, fused in float64 and then rounded to float32.
class IMath : public IKernelSetKind {
public:
    virtual ~IMath();

    /// Writes the straight lines through `count` breakpoints, from the first position up to and
    /// including the last. Where two positions are equal the curve jumps. Without a breakpoint, or
    /// with positions that decrease, it writes nothing.
    virtual void breakpointEnvelope(const int32_t* positions, const double* values, int32_t count,
                                    float* dst) = 0;

    /// Writes `n` samples from `start` to `end`. A single sample is `start`.
    virtual void linearRamp(int32_t n, float* dst, double start, double end) = 0;
};

/// The generic set, whatever the `Isa`. Throws `std::runtime_error` for a value that is no `Isa`.
std::unique_ptr<IMath> createMath(Isa isa);

using MathHolder = FamilyHolder<IMath, createMath>;

} // namespace Kestrova::DSP
