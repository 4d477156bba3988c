#include "platform/linux/machine.h"

#include <algorithm>
#include <cstdlib>

namespace Kestrova::Platform {

std::optional<std::filesystem::path> machineFolder(const char* name) {
    const char* machine = std::getenv("QUARN_MACHINE");
    if (!machine || !*machine)
        return std::nullopt;
    return std::filesystem::path(machine) / name;
}

// The standard library throws at text that is not Unicode. Such a path names no file.

std::filesystem::path toSystemPath(std::u16string path) try {
    std::ranges::replace(path, u'\\', u'/');
    return path;
} catch (const std::filesystem::filesystem_error&) {
    return {};
}

bool comesBefore(std::u16string_view a, std::u16string_view b) {
    const auto upper = [](char16_t unit) { return unit >= u'a' && unit <= u'z' ? unit - u'a' + u'A' : unit; };
    return std::ranges::lexicographical_compare(a, b, {}, upper, upper);
}

} // namespace Kestrova::Platform
