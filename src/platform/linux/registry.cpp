/*
 * Reads a registry that is kept as folders and files. A key is walked name by name from its root's
 * folder, and the folder it ends at is either listed for subkeys or searched for a value's file.
 * Nothing is cached, so each call looks at the disk again.
 */
#include "platform/registry.h"

#include "platform/files.h"
#include "platform/linux/machine.h"

#include <algorithm>
#include <fstream>

namespace Kestrova::Platform {
namespace {

/// The path of the folder or file called `name`, in whatever case, within `folder`.
std::optional<std::u16string> findEntry(const std::u16string& folder, std::u16string_view name,
                                        bool isFolder) {
    // Two names are equal when neither comes before the other, which ignores the case of ASCII
    // letters. The first match wins.
    for (const FolderEntry& entry : listFolder(folder))
        if (entry.isFolder == isFolder && !comesBefore(entry.name, name) && !comesBefore(name, entry.name))
            return folder + u'\\' + entry.name;
    return std::nullopt;
}

std::optional<std::u16string> findKey(RegistryRoot root, std::u16string_view key) {
    const auto rootFolder =
        machineFolder(root == RegistryRoot::localMachine ? "Registry/HKLM" : "Registry/HKCR");
    if (!rootFolder)
        return std::nullopt;

    std::optional folder = fromSystemText(rootFolder->native());
    while (folder && !key.empty()) {
        const std::u16string_view name = key.substr(0, key.find(u'\\'));
        folder = findEntry(*folder, name, true);
        // For `CLSID\{A}` the first round removes 6 characters, the name and its separator. The
        // last name has no separator, so the minimum keeps the removal to its 3 characters instead
        // of 4.
        key.remove_prefix(std::min(name.size() + 1, key.size()));
    }
    return folder;
}

} // namespace

std::vector<std::u16string> listRegistrySubkeys(RegistryRoot root, const std::u16string& key) {
    std::vector<std::u16string> names;
    if (const auto folder = findKey(root, key))
        for (const FolderEntry& entry : listFolder(*folder))
            if (entry.isFolder)
                names.push_back(entry.name);
    return names;
}

std::optional<std::u16string> readRegistryText(RegistryRoot root, const std::u16string& key,
                                               const std::u16string& value) {
    const auto folder = findKey(root, key);
    const auto path = folder ? findEntry(*folder, value.empty() ? u"@" : value, false) : std::nullopt;
    if (!path)
        return std::nullopt;

    std::ifstream file(toSystemPath(*path), std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string text;
    // Reads up to the first null character, across line breaks. An empty file gives an empty text,
    // not a missing value.
    std::getline(file, text, '\0');
    // An editor ends a file with a line break, which is no part of the value.
    if (text.ends_with('\n'))
        text.pop_back();
    return fromSystemText(text);
}

} // namespace Kestrova::Platform
