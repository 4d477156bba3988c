// What the sources that hand paths to the system have in common.
#pragma once

#include <string>

#include <windows.h>

namespace Kestrova::Platform {

inline std::wstring toSystemText(const std::u16string& text) {
    return {text.begin(), text.end()};
}

inline std::u16string fromSystemText(std::wstring_view text) {
    return {text.begin(), text.end()};
}

/// While it lives, a missing drive or a broken file is an error to this thread, not a dialog that
/// waits for the user.
class ScopedQuietErrors {
public:
    ScopedQuietErrors() { SetThreadErrorMode(GetThreadErrorMode() | SEM_FAILCRITICALERRORS, &previous); }
    ~ScopedQuietErrors() { SetThreadErrorMode(previous, nullptr); }

    ScopedQuietErrors(const ScopedQuietErrors&) = delete;
    ScopedQuietErrors& operator=(const ScopedQuietErrors&) = delete;

private:
    DWORD previous = 0;
};

} // namespace Kestrova::Platform
