#include "support/process_resources.h"

#include <vector>

#include <windows.h>

namespace Kestrova::Quarn {

int countFreeStorageIndices() {
    std::vector<DWORD> taken;
    for (DWORD index; (index = TlsAlloc()) != TLS_OUT_OF_INDEXES;)
        taken.push_back(index);
    for (const DWORD index : taken)
        TlsFree(index);
    return static_cast<int>(taken.size());
}

// Each statically linked runtime allocates from the process's heap, and the system keeps heaps of its own.
int64_t countBusyHeapBytes() {
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr));
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    int64_t busy = 0;
    for (const HANDLE heap : heaps) {
        if (!HeapLock(heap))
            continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                busy += entry.cbData;
        HeapUnlock(heap);
    }
    return busy;
}

} // namespace Kestrova::Quarn
