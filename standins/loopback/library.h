#pragma once

#include "standins/library.h"
#include "standins/loopback/control.h"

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

    LoopbackControl* operator->() const { return control; }
    LoopbackControl& operator*() const { return *control; }

private:
    const Library library;
    LoopbackControl* control;
};

} // namespace Standin
