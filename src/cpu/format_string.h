#pragma once

#include <string>

namespace Kestrova::CPU {

/// Formats as `printf` does. The text is cut to 4095 characters, and is empty when the formatter fails.
[[gnu::format(printf, 1, 2)]] std::string formatString(const char* format, ...);

} // namespace Kestrova::CPU
