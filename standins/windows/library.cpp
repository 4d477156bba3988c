#include "standins/library.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace Standin {

namespace {

/// The loader wants a full path, with backslashes.
std::wstring loaderPath(const std::filesystem::path& file) {
    return std::filesystem::absolute(file).make_preferred().native();
}

} // namespace

Library::Library(const std::filesystem::path& file) : handle(LoadLibraryW(loaderPath(file).c_str())) {
    if (!handle) {
        const DWORD error = GetLastError();
        throw std::runtime_error("cannot load " + file.string() + ": error " + std::to_string(error));
    }
}

Library::~Library() {
    FreeLibrary(static_cast<HMODULE>(handle));
}

bool Library::isLoaded(const std::filesystem::path& file) {
    return GetModuleHandleW(loaderPath(file).c_str()) != nullptr;
}

Library::Symbol Library::findSymbol(const char* name) const {
    return reinterpret_cast<Symbol>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

} // namespace Standin
