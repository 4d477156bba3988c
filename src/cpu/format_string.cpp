#include "cpu/format_string.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace Kestrova::CPU {

std::string formatString(const char* format, ...) {
    constexpr int kMaxLength = 4095;
    char text[kMaxLength + 1];

    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);

    return std::string(text, std::clamp(length, 0, kMaxLength));
}

} // namespace Kestrova::CPU
