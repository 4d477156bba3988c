#include "drivers/folder_link.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include <windows.h>

namespace Kestrova::Quarn {
namespace {

/// The path by which Wine's host knows a file; empty on Windows itself.
std::string hostPath(const std::filesystem::path& path) {
    using ToUnix = char* (*)(const wchar_t*);
    const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    char* const found = toUnix ? toUnix(path.c_str()) : nullptr;
    const std::string text = found ? found : "";
    HeapFree(GetProcessHeap(), 0, found);
    return text;
}

bool isThere(const std::filesystem::path& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

/// Wine makes no link itself, but follows those of its host, which the host's own programs make. Wine
/// cannot wait for such a program, so this waits until the link is there or gone.
void runOnHost(std::string program, std::string arguments, const std::filesystem::path& link, bool linked) {
    std::string command = program + " " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(("Z:\\bin\\" + program).c_str(), command.data(), nullptr, nullptr, false, 0, nullptr,
                        nullptr, &startup, &process))
        throw std::runtime_error("cannot run " + program);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int tries = 0; isThere(link) != linked; ++tries) {
        if (tries == 10'000)
            throw std::runtime_error(program + " did not do its work");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string quoted(const std::string& text) {
    return '"' + text + '"';
}

} // namespace

FolderLink::FolderLink(const std::filesystem::path& target, std::filesystem::path link)
    : link(std::move(link)) {
    // What is there already is neither taken for the link nor removed in the end.
    if (isThere(this->link))
        throw std::runtime_error("the place of the link is taken");
    // With -T a folder that has come to be in the link's place fails the link, where plain `ln` would put
    // the link into that folder, where nobody removes it.
    if (const std::string from = hostPath(this->link); !from.empty())
        runOnHost("ln", "-sT -- " + quoted(hostPath(target)) + " " + quoted(from), this->link, true);
    else if (!CreateSymbolicLinkW(this->link.c_str(), target.c_str(),
                                  SYMBOLIC_LINK_FLAG_DIRECTORY |
                                      SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        throw std::runtime_error("cannot link a folder");
}

FolderLink::~FolderLink() {
    try {
        // Without -r, `rm` removes no folder, and it does not follow a link.
        if (const std::string from = hostPath(link); !from.empty())
            runOnHost("rm", "-- " + quoted(from), link, false);
        else
            RemoveDirectoryW(link.c_str());
    } catch (const std::runtime_error&) {
        // The link stays, within the folder that it leads to.
    }
}

} // namespace Kestrova::Quarn
