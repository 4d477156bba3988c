/*
 * Counts the thread storage keys the process can still create, by taking keys until creation fails
 * and then deleting them again.
 */
#include "system/free_storage_indices.h"

#include <vector>

#include <pthread.h>

namespace Kestrova::Quarn {

int countFreeStorageIndices() {
    std::vector<pthread_key_t> taken;
    // The loop ends at the first refusal, which leaves the process without a free key until the
    // deletions below.
    for (pthread_key_t key; pthread_key_create(&key, nullptr) == 0;)
        taken.push_back(key);
    for (const pthread_key_t key : taken)
        pthread_key_delete(key);
    return static_cast<int>(taken.size());
}

} // namespace Kestrova::Quarn
