#include "system/audio/scheduling.h"

#include <bit>
#include <string_view>

#include <windows.h>

namespace Kestrova::Quarn {

uint64_t processProcessors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
    return process;
}

bool confineProcess(uint64_t processors) {
    return SetProcessAffinityMask(GetCurrentProcess(), processors);
}

uint16_t initialX87Control() {
    return 0x027F;
}

ThreadFacts currentThreadFacts() {
    ThreadFacts facts;
    const auto getDescription = std::bit_cast<HRESULT(WINAPI*)(HANDLE, wchar_t**)>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription"));
    if (wchar_t* text = nullptr; SUCCEEDED(getDescription(GetCurrentThread(), &text))) {
        for (const wchar_t unit : std::wstring_view(text))
            facts.name += static_cast<char>(unit);
        LocalFree(text);
    }

    GROUP_AFFINITY affinity{};
    GetThreadGroupAffinity(GetCurrentThread(), &affinity);
    facts.processors = affinity.Mask;
    facts.hasTopPriority = GetThreadPriority(GetCurrentThread()) == THREAD_PRIORITY_TIME_CRITICAL;
    return facts;
}

} // namespace Kestrova::Quarn
