#pragma once

#include <quarn/driver.h>

#include <array>

namespace Kestrova::Quarn {

/// A sample type, and how its bytes are to be read.
struct Coding {
    OksaSampleType type;
    int bits; ///< At the low end of the container; 0 for floating point.
    bool bigEndian;
};

/// All that the library converts.
inline constexpr std::array kCodings = [] {
    using enum OksaSampleType;
    return std::to_array<Coding>({
        {int16, 16, false},
        {int16BigEndian, 16, true},
        {int24, 24, false},
        {int24BigEndian, 24, true},
        {int32, 32, false},
        {int32BigEndian, 32, true},
        {float32, 0, false},
        {float32BigEndian, 0, true},
        {int16In32, 16, false},
        {int16In32BigEndian, 16, true},
        {int18In32, 18, false},
        {int18In32BigEndian, 18, true},
        {int20In32, 20, false},
        {int20In32BigEndian, 20, true},
        {int24In32, 24, false},
        {int24In32BigEndian, 24, true},
    });
}();

} // namespace Kestrova::Quarn
