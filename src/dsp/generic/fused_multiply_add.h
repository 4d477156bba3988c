// `a * b + c` with a single rounding, on any processor. `std::fma` will not do: MinGW's rounds wrongly.
#pragma once

#include <bit>
#include <cstdint>

namespace Kestrova::DSP::QUARN_DSP_BUILD {

#ifdef __FMA__

inline float fusedMultiplyAdd(float a, float b, float c) {
    return __builtin_fmaf(a, b, c);
}

inline double fusedMultiplyAdd(double a, double b, double c) {
    return __builtin_fma(a, b, c);
}

#else

/// `x + y`, where an inexact sum becomes its neighbour with an odd last bit. That bit remembers
/// what was lost, so narrowing the result rounds as the exact sum would.
template <class Bits, class Wide>
Wide sumRoundedToOdd(Wide x, Wide y) {
    const Wide sum = x + y;
    const Wide partOfY = sum - x;
    const Wide error = (x - (sum - partOfY)) + (y - partOfY);
    if (error == 0 || __builtin_isnan(error)) // Exact, or not finite.
        return sum;

    const bool roundedAwayFromZero = (error < 0) != (sum < 0);
    return std::bit_cast<Wide>((std::bit_cast<Bits>(sum) - roundedAwayFromZero) | 1);
}

// In the wider type the product is exact.

inline float fusedMultiplyAdd(float a, float b, float c) {
    return static_cast<float>(sumRoundedToOdd<uint64_t, double>(static_cast<double>(a) * b, c));
}

inline double fusedMultiplyAdd(double a, double b, double c) {
    return static_cast<double>(sumRoundedToOdd<__uint128_t, __float128>(static_cast<__float128>(a) * b, c));
}

#endif

} // namespace Kestrova::DSP::QUARN_DSP_BUILD
