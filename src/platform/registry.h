// Reading the system's registry. Any thread may call these.
//
// A key is named by its path below a root, with `\` between the names. Keys and values are found
// without regard to case.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Kestrova::Platform {

enum class RegistryRoot { localMachine, classes };

/// The name of a key's default value.
inline constexpr char16_t kDefaultRegistryValue[] = u"";

/// The names of a key's subkeys, in the system's order. Empty when the key cannot be read.
std::vector<std::u16string> listRegistrySubkeys(RegistryRoot root, const std::u16string& key);

/// A value as text: up to its first terminator, or all of it when it was stored without one.
std::optional<std::u16string> readRegistryText(RegistryRoot root, const std::u16string& key,
                                               const std::u16string& value);

} // namespace Kestrova::Platform
