#include "system/audio/import_watch.h"

#include <stdexcept>
#include <string_view>

#include <dlfcn.h>
#include <link.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Kestrova::Quarn::Imports {
namespace {

std::optional<SystemCall> classifyFutex(const Arguments& arguments) {
    if (arguments[0] != SYS_futex)
        return std::nullopt;
    return static_cast<int>(arguments[2]) == FUTEX_WAKE_PRIVATE ? SystemCall::wake : SystemCall::wait;
}

constexpr auto kHeap = always<SystemCall::heap>;
constexpr auto kBlock = always<SystemCall::block>;

// The sanitizers have operators new and delete that do not go through malloc and free.
constexpr Watched kWatched[] = {
    {"malloc", kHeap},
    {"calloc", kHeap},
    {"realloc", kHeap},
    {"aligned_alloc", kHeap},
    {"free", kHeap},
    {"_Znwm", kHeap},
    {"_Znam", kHeap},
    {"_ZnwmRKSt9nothrow_t", kHeap},
    {"_ZnamRKSt9nothrow_t", kHeap},
    {"_ZnwmSt11align_val_t", kHeap},
    {"_ZdlPv", kHeap},
    {"_ZdlPvm", kHeap},
    {"_ZdaPv", kHeap},
    {"_ZdaPvm", kHeap},
    {"pthread_mutex_lock", kBlock},
    {"nanosleep", kBlock},
    {"clock_nanosleep", kBlock},
    {"poll", kBlock},
    {"sched_yield", kBlock},
    {"syscall", classifyFutex},
};

template <class T>
T* dynamicEntry(const link_map& object, Elf64_Sxword tag) {
    const Elf64_Dyn* entry = object.l_ld;
    while (entry->d_tag != tag && entry->d_tag != DT_NULL)
        ++entry;
    return reinterpret_cast<T*>(entry->d_un.d_ptr); // NOLINT(performance-no-int-to-ptr)
}

void findIn(const char* file, const char* name, std::vector<Entry>& found) {
    void* const handle = dlopen(file, RTLD_LAZY | RTLD_NOLOAD);
    link_map* object = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, static_cast<void*>(&object)) != 0)
        throw std::runtime_error("the library is not loaded");

    const auto* const names = dynamicEntry<const char>(*object, DT_STRTAB);
    const auto* const symbols = dynamicEntry<const Elf64_Sym>(*object, DT_SYMTAB);
    for (const auto& [table, size] : {std::pair(DT_JMPREL, DT_PLTRELSZ), std::pair(DT_RELA, DT_RELASZ)}) {
        const auto bytes = reinterpret_cast<uintptr_t>(dynamicEntry<void>(*object, size));
        for (const Elf64_Rela& entry :
             std::span(dynamicEntry<const Elf64_Rela>(*object, table), bytes / sizeof(Elf64_Rela)))
            if (std::string_view(names + symbols[ELF64_R_SYM(entry.r_info)].st_name) == name)
                // NOLINTNEXTLINE(performance-no-int-to-ptr)
                found.push_back(
                    {reinterpret_cast<void**>(object->l_addr + entry.r_offset), dlsym(RTLD_DEFAULT, name)});
    }
    dlclose(handle);
}

} // namespace

std::span<const Watched> watched() {
    return kWatched;
}

std::vector<Entry> find(const char* name) {
    std::vector<Entry> found;
    findIn(QUARN_LIBRARY, name, found);
    // The standard library allocates on the library's behalf.
    for (const Watched& each : kWatched)
        if (each.classify == kHeap && std::string_view(each.name) == name)
            findIn("libstdc++.so.6", name, found);
    return found;
}

void overwrite(void** address, void* function) {
    const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    char* const page = reinterpret_cast<char*>(address) - reinterpret_cast<uintptr_t>(address) % pageSize;
    mprotect(page, pageSize, PROT_READ | PROT_WRITE);
    *address = function;
}

} // namespace Kestrova::Quarn::Imports
