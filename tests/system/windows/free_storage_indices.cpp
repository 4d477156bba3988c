#include "system/free_storage_indices.h"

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

} // namespace Kestrova::Quarn
