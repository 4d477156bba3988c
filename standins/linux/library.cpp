#include "standins/library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace Standin {

// A name without a folder would be looked for on the system's search path.
Library::Library(const std::filesystem::path& file)
    : handle(dlopen(std::filesystem::absolute(file).c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (!handle)
        throw std::runtime_error(std::string("cannot load ") + dlerror());
}

Library::~Library() {
    dlclose(handle);
}

bool Library::isLoaded(const std::filesystem::path& file) {
    void* const found = dlopen(std::filesystem::absolute(file).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (found)
        dlclose(found);
    return found != nullptr;
}

Library::Symbol Library::findSymbol(const char* name) const {
    return reinterpret_cast<Symbol>(dlsym(handle, name));
}

} // namespace Standin
