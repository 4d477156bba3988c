/*
 * Writes straight lines into float buffers, as one ramp or as a chain of ramps between
 * breakpoints. Both end in `writeLine`, which computes in float64 and narrows each result as it
 * stores it. An envelope's positions are all checked before its first write, so a rejected list
 * leaves the buffer untouched.
 */
#include "dsp/generic/builds.h"
#include "dsp/generic/fused_multiply_add.h"
#include "dsp/generic/loops.h"

namespace Kestrova::DSP::QUARN_DSP_BUILD {
namespace {

void writeLine(int32_t count, float* dst, double start, double step) {
    // Each sample comes from its own index, so rounding errors do not pile up along the line.
    for (int32_t i = 0; i < count; ++i)
        dst[i] = static_cast<float>(fusedMultiplyAdd(i, step, start));
}

/// Whether each segment runs forward, by no more than an `int32_t` holds.
bool segmentsRunForward(const int32_t* positions, int32_t count) {
    for (int32_t k = 1; k < count; ++k) {
        const int64_t length = int64_t{positions[k]} - positions[k - 1];
        if (length < 0 || length > INT32_MAX)
            return false;
    }
    return true;
}

class Math final : public IMath {
public:
    Isa kindId() const override { return Isa::GEN; }

    void breakpointEnvelope(const int32_t* positions, const double* values, int32_t count,
                            float* dst) override {
        if (count < 1 || !segmentsRunForward(positions, count))
            return;
        // Positions 0, 4, 4, 6 give 7 samples: four, none, two, and the last value. The empty
        // segment makes a jump, and skipping it avoids a division by zero.
        for (int32_t k = 0; k < count - 1; ++k) {
            const int32_t length = positions[k + 1] - positions[k];
            if (length > 0)
                writeLine(length, dst, values[k], (values[k + 1] - values[k]) / length);
            dst += length;
        }
        *dst = static_cast<float>(values[count - 1]);
    }

    void linearRamp(int32_t n, float* dst, double start, double end) override {
        // With `n - 1` steps the last of `n` samples lands on `end`; a single sample would divide
        // by zero.
        if (n == 1)
            *dst = static_cast<float>(start);
        else if (n > 1)
            writeLine(n, dst, start, (end - start) / (n - 1));
    }
};

} // namespace

IMath* newMath() {
    return new Math;
}

} // namespace Kestrova::DSP::QUARN_DSP_BUILD
