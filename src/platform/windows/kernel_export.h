#pragma once

#include <windows.h>

#include <bit>

namespace Kestrova::Platform {

/// A function that not every Windows has, or null. Importing it would keep the library from loading there.
template <class Function>
Function* findKernelExport(const char* name) {
    return std::bit_cast<Function*>(GetProcAddress(GetModuleHandleW(L"Kernel32"), name));
}

} // namespace Kestrova::Platform
