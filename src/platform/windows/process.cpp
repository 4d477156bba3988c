#include "platform/process.h"

#include "platform/windows/kernel_export.h"

#include <windows.h>

#include <tlhelp32.h>

#include <csignal>
#include <cstdlib>

namespace Kestrova::Platform {

bool setPriorityClass(PriorityClass priorityClass) {
    return SetPriorityClass(GetCurrentProcess(), static_cast<DWORD>(priorityClass));
}

PriorityClass getPriorityClass() {
    return static_cast<PriorityClass>(GetPriorityClass(GetCurrentProcess()));
}

bool setPriorityBoost(bool enabled) {
    const auto setDisabled = findKernelExport<BOOL(HANDLE, BOOL)>("SetProcessPriorityBoost");
    return setDisabled && setDisabled(GetCurrentProcess(), !enabled);
}

int32_t listThreads(std::span<uint32_t> ids) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;

    // The snapshot has the threads of every process.
    size_t count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (bool found = Thread32First(snapshot, &entry); found && count < ids.size();
         found = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ids[count++] = entry.th32ThreadID;
    CloseHandle(snapshot);
    return static_cast<int32_t>(count);
}

// This runtime has no switch for the message, so these are the other two steps of its `abort`.
void abortQuietly() {
    constexpr int kAbortExitCode = 3;
    std::raise(SIGABRT);
    std::_Exit(kAbortExitCode);
}

} // namespace Kestrova::Platform
