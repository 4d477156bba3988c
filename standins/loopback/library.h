#pragma once

#include "standins/library.h"
#include "standins/loopback/control.h"
#include "standins/machine.h"

#include <map>
#include <stdexcept>

namespace Standin {

/// Keeps a built loopback driver loaded, and leads to its device. Each copy of the file has a device
/// of its own, so give it the path that the driver is installed under.
class LoopbackLibrary {
public:
    explicit LoopbackLibrary(const std::filesystem::path& file) : library(file) {
        const auto getControl = library.find<GetLoopbackControlFunction>(kGetLoopbackControlName);
        if (!getControl)
            throw std::runtime_error(file.string() + " is not the loopback driver");
        control = getControl();
    }

    /// The driver `file`, installed for `installer` as the one copy that the whole process loads (see
    /// `Installer::installSharedModule`), with its device reset. It stays loaded until the process ends,
    /// so a fixture that many tests build in turn keeps one driver, and each begins with it as it comes.
    /// One thread at a time.
    static const LoopbackLibrary& installShared(Installer& installer, const std::filesystem::path& file) {
        static std::map<std::filesystem::path, LoopbackLibrary> loaded;
        const std::filesystem::path installed = installer.installSharedModule(file);
        const LoopbackLibrary& library = loaded.try_emplace(file, installed).first->second;
        library->reset();
        return library;
    }

    LoopbackControl* operator->() const { return control; }
    LoopbackControl& operator*() const { return *control; }

private:
    const Library library;
    LoopbackControl* control;
};

} // namespace Standin
