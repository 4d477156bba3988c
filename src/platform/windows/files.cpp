/*
 * Looks up system folders, lists and identifies folders, and tests whether a file can be read.
 * Paths are converted on their way into and out of the system's wide calls. A failure comes back
 * as nothing, an empty list or false, without its reason.
 */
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
    // On success the length leaves out the terminator; for a buffer too small it is the size
    // needed, so MAX_PATH or more means no path was written.
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::nullopt;
    return fromSystemText(path);
}

// A folder that cannot be searched gives an empty list, and an error midway ends the list with the
// entries found so far.
std::vector<FolderEntry> listFolder(const std::u16string& path) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(toSystemText(path + u"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return {};
    const std::unique_ptr<void, decltype(&FindClose)> closer(search, FindClose);

    std::vector<FolderEntry> entries;
    // The search has already filled in its first entry, so the body runs before `FindNextFileW` is
    // asked.
    do {
        const std::u16string name = fromSystemText(found.cFileName);
        if (name != u"." && name != u"..")
            entries.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(search, &found));
    return entries;
}

std::optional<FolderId> folderId(const std::u16string& path) {
    const ScopedQuietErrors quiet;
    // Only this flag opens a folder, and without a flag for reparse points, a link is followed.
    const HANDLE folder =
        CreateFileW(toSystemText(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const std::unique_ptr<void, decltype(&CloseHandle)> closer(folder, CloseHandle);
    BY_HANDLE_FILE_INFORMATION information;
    // Some file systems give every file the index 0; such folders cannot be told apart.
    if (!GetFileInformationByHandle(folder, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (information.nFileIndexHigh == 0 && information.nFileIndexLow == 0))
        return std::nullopt;
    // The index is put together from its halves: high 1 and low 2 give 0x100000002. Widening comes
    // first, since a 32-bit value cannot be shifted by 32.
    return FolderId{information.dwVolumeSerialNumber,
                    uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}

bool canReadFile(const std::u16string& path) {
    const ScopedQuietErrors quiet;
    // Sharing only reads makes this fail while another handle has the file open for writing. A
    // folder fails too, for want of the backup flag.
    const HANDLE file = CreateFileW(toSystemText(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

} // namespace Kestrova::Platform
