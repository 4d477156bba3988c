#include "platform/files.h"

#include "platform/windows/paths.h"

#include <memory>

#include <shlobj.h>

namespace Kestrova::Platform {

std::optional<std::u16string> commonProgramFilesFolder() {
    wchar_t path[MAX_PATH];
    if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_PROGRAM_FILES_COMMON, FALSE))
        return std::nullopt;
    return fromSystemText(path);
}

std::optional<std::u16string> systemFolder() {
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::nullopt;
    return fromSystemText(path);
}

std::vector<FolderEntry> listFolder(const std::u16string& path) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(toSystemText(path + u"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return {};
    const std::unique_ptr<void, decltype(&FindClose)> closer(search, FindClose);

    std::vector<FolderEntry> entries;
    do {
        const std::u16string name = fromSystemText(found.cFileName);
        if (name != u"." && name != u"..")
            entries.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(search, &found));
    return entries;
}

bool canReadFile(const std::u16string& path) {
    const ScopedQuietErrors quiet;
    const HANDLE file = CreateFileW(toSystemText(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

} // namespace Kestrova::Platform
