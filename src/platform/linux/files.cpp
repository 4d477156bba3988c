#include "platform/files.h"

#include "platform/linux/machine.h"

#include <algorithm>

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
    for (std::filesystem::directory_iterator entry(toSystemPath(path), error); entry != end(entry);
         entry.increment(error))
        entries.push_back({fromSystemText(entry->path().filename().native()), entry->is_directory(error)});
    std::ranges::sort(entries, comesBefore, &FolderEntry::name);
    return entries;
}

bool canReadFile(const std::u16string& path) {
    const std::filesystem::path file = toSystemPath(path);
    std::error_code error;
    return is_regular_file(file, error) && access(file.c_str(), R_OK) == 0;
}

} // namespace Kestrova::Platform
