#include "system/scenario/process.h"

#include <cstdint>
#include <initializer_list>

#include <windows.h>

#include <tlhelp32.h>

namespace Kestrova::Quarn::Scenario {

void keepSystemLibraries() {
    for (const wchar_t* name : {L"avrt.dll", L"ole32.dll", L"winmm.dll"})
        LoadLibraryW(name);
}

int countThreads() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 thread{};
    thread.dwSize = sizeof thread;
    int count = 0;
    for (bool found = Thread32First(snapshot, &thread); found; found = Thread32Next(snapshot, &thread))
        count += thread.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

// Wine's `GetProcessHandleCount` always answers 0. Handles are small multiples of four, so we try them.
int countHandles() {
    constexpr uintptr_t kStep = 4;
    constexpr uintptr_t kEnd = 2048 * kStep;
    int count = 0;
    for (uintptr_t value = kStep; value < kEnd; value += kStep)
        if (DWORD flags = 0; GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    return count;
}

void nap() {
    Sleep(1);
}

void joinTheProcessingThread() {
    SetThreadAffinityMask(GetCurrentThread(), 1);
}

} // namespace Kestrova::Quarn::Scenario
