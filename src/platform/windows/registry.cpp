#include "platform/registry.h"

#include "platform/windows/paths.h"

#include <memory>

namespace Kestrova::Platform {
namespace {

using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, decltype(&RegCloseKey)>;

Key openKey(RegistryRoot root, const std::u16string& path) {
    const HKEY rootKey = root == RegistryRoot::localMachine ? HKEY_LOCAL_MACHINE : HKEY_CLASSES_ROOT;
    HKEY key = nullptr;
    const bool opened =
        RegOpenKeyExW(rootKey, toSystemText(path).c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
    return {opened ? key : nullptr, RegCloseKey};
}

} // namespace

std::vector<std::u16string> listRegistrySubkeys(RegistryRoot root, const std::u16string& key) {
    const Key opened = openKey(root, key);
    if (!opened)
        return {};

    // No count is asked for: the subkeys are listed until the registry has no more, and a name never
    // has more than 255 characters.
    constexpr DWORD kLongestName = 255;
    std::vector<std::u16string> names;
    wchar_t name[kLongestName + 1];
    for (DWORD index = 0; RegEnumKeyW(opened.get(), index, name, kLongestName + 1) == ERROR_SUCCESS; ++index)
        names.push_back(fromSystemText(name));
    return names;
}

std::optional<std::u16string> readRegistryText(RegistryRoot root, const std::u16string& key,
                                               const std::u16string& value) {
    const Key opened = openKey(root, key);
    const std::wstring name = toSystemText(value);
    DWORD bytes = 0;
    const auto query = [&](void* data) {
        return RegQueryValueExW(opened.get(), name.c_str(), nullptr, nullptr, static_cast<BYTE*>(data),
                                &bytes) == ERROR_SUCCESS;
    };
    if (!opened || !query(nullptr))
        return std::nullopt;

    // The registry keeps whatever bytes it was given: their number may be odd, and the terminator missing.
    std::vector<char16_t> text(bytes / sizeof(char16_t) + 1);
    if (!query(text.data()))
        return std::nullopt;
    text[bytes / sizeof(char16_t)] = 0;
    return text.data();
}

} // namespace Kestrova::Platform
