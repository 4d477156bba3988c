#pragma once

#include <string>

namespace Kestrova {

/// The `const char*` that `action` throws.
std::string thrownPlainText(auto action) {
    try {
        action();
    } catch (const char* text) {
        return text;
    }
    return "nothing was thrown";
}

} // namespace Kestrova
