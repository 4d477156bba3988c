/*
 * Passes thread-local storage through to the system: an index from allocateStorageIndex serves the
 * whole process, and each thread has its own value under it, null until set.
 */
#include "platform/thread_storage.h"

#include <windows.h>

namespace Kestrova::Platform {

std::optional<uint32_t> allocateStorageIndex() {
    const DWORD index = TlsAlloc();
    return index != TLS_OUT_OF_INDEXES ? std::optional<uint32_t>(index) : std::nullopt;
}

void freeStorageIndex(uint32_t index) {
    TlsFree(index);
}

void* getThreadValue(uint32_t index) {
    return TlsGetValue(index);
}

bool setThreadValue(uint32_t index, void* value) {
    return TlsSetValue(index, value);
}

} // namespace Kestrova::Platform
