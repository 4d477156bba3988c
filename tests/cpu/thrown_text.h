#pragma once

#include <string>

namespace Kestrova::CPU {

/// The text of the `Error` that `action` throws.
template <typename Error>
std::string thrownText(auto action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "nothing was thrown";
}

} // namespace Kestrova::CPU
