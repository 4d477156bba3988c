#include "system/audio/import_watch.h"

#include <stdexcept>
#include <string_view>

#include <windows.h>

namespace Kestrova::Quarn::Imports {
namespace {

std::optional<SystemCall> classifyWait(const Arguments& arguments) {
    const auto timeoutMs = static_cast<DWORD>(arguments[1]);
    return timeoutMs != 0 ? std::optional(SystemCall::wait) : std::nullopt;
}

constexpr auto kHeap = always<SystemCall::heap>;
constexpr auto kBlock = always<SystemCall::block>;

// The library has its own copy of the standard library, whose operators new and delete end here too.
constexpr Watched kWatched[] = {
    {"malloc", kHeap},
    {"calloc", kHeap},
    {"realloc", kHeap},
    {"_aligned_malloc", kHeap},
    {"free", kHeap},
    {"_aligned_free", kHeap},
    {"EnterCriticalSection", kBlock},
    {"AcquireSRWLockExclusive", kBlock},
    {"Sleep", kBlock},
    {"WaitForSingleObject", classifyWait},
    {"ReleaseSemaphore", always<SystemCall::wake>},
    {"SetEvent", always<SystemCall::wake>},
};

} // namespace

std::span<const Watched> watched() {
    return kWatched;
}

std::vector<Entry> find(const char* name) {
    char* const image = reinterpret_cast<char*>(GetModuleHandleW(L"quarn.dll"));
    if (!image)
        throw std::runtime_error("the library is not loaded");
    const auto& headers =
        *reinterpret_cast<IMAGE_NT_HEADERS*>(image + reinterpret_cast<IMAGE_DOS_HEADER*>(image)->e_lfanew);
    const DWORD directory = headers.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;

    std::vector<Entry> found;
    for (auto* from = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(image + directory); from->Name; ++from) {
        auto* address = reinterpret_cast<void**>(image + from->FirstThunk);
        for (auto* id = reinterpret_cast<ULONGLONG*>(image + from->OriginalFirstThunk); *id; ++id, ++address)
            if (!IMAGE_SNAP_BY_ORDINAL(*id) &&
                std::string_view(image + *id + offsetof(IMAGE_IMPORT_BY_NAME, Name)) == name)
                found.push_back({address, *address});
    }
    return found;
}

void overwrite(void** address, void* function) {
    DWORD protection = 0;
    VirtualProtect(address, sizeof function, PAGE_READWRITE, &protection);
    *address = function;
    VirtualProtect(address, sizeof function, protection, &protection);
}

} // namespace Kestrova::Quarn::Imports
