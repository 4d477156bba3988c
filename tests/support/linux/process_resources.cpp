#include "support/process_resources.h"

#include <vector>

#include <malloc.h>
#include <pthread.h>

namespace Kestrova::Quarn {

int countFreeStorageIndices() {
    std::vector<pthread_key_t> taken;
    for (pthread_key_t key; pthread_key_create(&key, nullptr) == 0;)
        taken.push_back(key);
    for (const pthread_key_t key : taken)
        pthread_key_delete(key);
    return static_cast<int>(taken.size());
}

// The sanitizers keep their own heap, which this does not see.
int64_t countBusyHeapBytes() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<int64_t>(heap.uordblks + heap.hblkhd);
}

} // namespace Kestrova::Quarn
