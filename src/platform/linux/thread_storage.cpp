/*
 * Per-thread values live in POSIX thread keys, handed out as plain indices; keys have no
 * destructor, so a value left behind when its thread ends is not freed here.
 */
#include "platform/thread_storage.h"

#include <pthread.h>

namespace Kestrova::Platform {

std::optional<uint32_t> allocateStorageIndex() {
    pthread_key_t key;
    return pthread_key_create(&key, nullptr) == 0 ? std::optional(key) : std::nullopt;
}

void freeStorageIndex(uint32_t index) {
    pthread_key_delete(index);
}

void* getThreadValue(uint32_t index) {
    return pthread_getspecific(index);
}

bool setThreadValue(uint32_t index, void* value) {
    return pthread_setspecific(index, value) == 0;
}

} // namespace Kestrova::Platform
