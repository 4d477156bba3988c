// The stand-in machine: the folder that the environment variable QUARN_MACHINE names.
//
//   CommonFiles/                  the common program-files folder
//   System/                       the system folder
//   Registry/HKLM, Registry/HKCR  the registry's roots: a key is a folder, a value a UTF-8 file, and
//                                 the default value the file "@"
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace Kestrova::Platform {

/// A folder of the machine; none when no machine is named.
std::optional<std::filesystem::path> machineFolder(const char* name);

/// The path that a Windows path stands for here.
std::filesystem::path toSystemPath(std::u16string path);
/// The UTF-16 form of a text of the system, which is UTF-8. As Windows converts, each broken piece of a
/// sequence (a lone byte, or the longest start of a valid sequence) becomes one U+FFFD, and the rest is
/// kept.
std::u16string fromSystemText(std::string_view text);

/// The order in which Windows lists names: without regard to the case of their ASCII letters.
bool comesBefore(std::u16string_view a, std::u16string_view b);

/// Stands in for the system: hands a device event to every window that has subscribed, on the
/// calling thread. Answers how many there were.
int deliverDeviceEvent(uintptr_t event, const void* record);

} // namespace Kestrova::Platform
