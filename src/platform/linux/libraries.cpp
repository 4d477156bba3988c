#include "platform/libraries.h"

#include "platform/linux/machine.h"

#include <dlfcn.h>

namespace Kestrova::Platform {

Library* loadLibrary(const std::u16string& path) {
    // To `dlopen`, an empty path is the program itself.
    if (path.empty())
        return nullptr;
    return static_cast<Library*>(dlopen(toSystemPath(path).c_str(), RTLD_NOW | RTLD_LOCAL));
}

void* findExport(Library* library, const char* name) {
    return dlsym(library, name);
}

} // namespace Kestrova::Platform
