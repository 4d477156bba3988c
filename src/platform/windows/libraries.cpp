/*
 * Loads a library with the system's error dialogs held back, and finds exports in it; a Library
 * pointer is the HMODULE under another type.
 */
#include "platform/libraries.h"

#include "platform/windows/paths.h"

namespace Kestrova::Platform {

Library* loadLibrary(const std::u16string& path) {
    const ScopedQuietErrors quiet;
    return reinterpret_cast<Library*>(LoadLibraryW(toSystemText(path).c_str()));
}

void* findExport(Library* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}

} // namespace Kestrova::Platform
