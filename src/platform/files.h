// Looking at the file system. A `\` separates the names of a path. Any thread may call these.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kestrova::Platform {

/// The folder of the files that programs share, without a separator at its end.
std::optional<std::u16string> commonProgramFilesFolder();
/// The folder of the system's own libraries, without a separator at its end.
std::optional<std::u16string> systemFolder();

struct FolderEntry {
    std::u16string name;
    bool isFolder;
};

/// What a folder holds, without "." and "..", in the system's order. Empty when it cannot be read.
std::vector<FolderEntry> listFolder(const std::u16string& path);

/// Tells one folder from another, however it was reached: through links, or by another spelling.
struct FolderId {
    uint64_t volume;
    uint64_t index;

    auto operator<=>(const FolderId&) const = default;
};

/// None when the folder cannot be opened, or its file system does not tell folders apart.
std::optional<FolderId> folderId(const std::u16string& path);

/// Whether a file exists and can be opened for reading. The user is shown no dialog about it.
bool canReadFile(const std::u16string& path);

} // namespace Kestrova::Platform
