#pragma once

#include <filesystem>

namespace Standin {

/// A shared library, loaded for as long as this object lives.
class Library {
public:
    /// Throws `std::runtime_error`, with the system's reason, when the file cannot be loaded.
    explicit Library(const std::filesystem::path& file);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    /// The exported function `name`, or null: `library.find<bool()>("InitDll")`.
    template <class Function>
    Function* find(const char* name) const {
        return reinterpret_cast<Function*>(findSymbol(name));
    }

    /// Whether anyone in this process has `file` loaded.
    static bool isLoaded(const std::filesystem::path& file);

private:
    using Symbol = void (*)();
    Symbol findSymbol(const char* name) const;

    void* handle;
};

} // namespace Standin
