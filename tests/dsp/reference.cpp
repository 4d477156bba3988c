#include "dsp/reference.h"

namespace Kestrova::DSP::Reference {
namespace {

// The processor's own instruction is the judge wherever there is one, as MinGW's `fma` rounds wrongly.
[[gnu::target("fma")]] float fusedByProcessor(float a, float b, float c) {
    return __builtin_fmaf(a, b, c);
}

[[gnu::target("fma")]] double fusedByProcessor(double a, double b, double c) {
    return __builtin_fma(a, b, c);
}

} // namespace

float fused(float a, float b, float c) {
    return __builtin_cpu_supports("fma") ? fusedByProcessor(a, b, c) : std::fma(a, b, c);
}

double fused(double a, double b, double c) {
    return __builtin_cpu_supports("fma") ? fusedByProcessor(a, b, c) : std::fma(a, b, c);
}

} // namespace Kestrova::DSP::Reference
