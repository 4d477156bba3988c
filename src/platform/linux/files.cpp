/*
 * Answers questions about folders and files through the standard library and POSIX calls, after
 * turning each path into the system's form.
 */
#include "platform/files.h"

#include "platform/linux/machine.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace Kestrova::Platform {
namespace {

std::optional<std::u16string> machineFolderText(const char* name) {
    const auto folder = machineFolder(name);
    return folder ? std::optional(fromSystemText(folder->native())) : std::nullopt;
}

} // namespace

std::optional<std::u16string> commonProgramFilesFolder() {
    return machineFolderText("CommonFiles");
}

std::optional<std::u16string> systemFolder() {
    return machineFolderText("System");
}

std::vector<FolderEntry> listFolder(const std::u16string& path) {
    std::vector<FolderEntry> entries;
    std::error_code error;
    // An error makes the iterator equal to the end. A folder that cannot be opened gives an empty
    // list, and one that fails midway gives the entries read so far.
    for (std::filesystem::directory_iterator entry(toSystemPath(path), error); entry != end(entry);
         entry.increment(error))
        entries.push_back({fromSystemText(entry->path().filename().native()), entry->is_directory(error)});
    // Directory iteration has no set order, so sorting makes the listing follow that of Windows.
    std::ranges::sort(entries, comesBefore, &FolderEntry::name);
    return entries;
}

std::optional<FolderId> folderId(const std::u16string& path) {
    struct stat status {};
    // `stat` follows links, so a link and its target give the same device and inode.
    if (stat(toSystemPath(path).c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return FolderId{status.st_dev, status.st_ino};
}

bool canReadFile(const std::u16string& path) {
    const std::filesystem::path file = toSystemPath(path);
    std::error_code error;
    return is_regular_file(file, error) && access(file.c_str(), R_OK) == 0;
}

} // namespace Kestrova::Platform
