/*
 * A reader-writer lock over `pthread_rwlock_t`. The constructor makes it in `native` and the
 * destructor destroys it, so no thread may still hold or await it then.
 */
#include "platform/slim_lock.h"

#include "platform/native_storage.h"

#include <pthread.h>

namespace Kestrova::Platform {

bool SlimLock::isAvailable() {
    return true;
}

SlimLock::SlimLock() {
    pthread_rwlock_init(&makeNative<pthread_rwlock_t>(native), nullptr);
}

SlimLock::~SlimLock() {
    pthread_rwlock_destroy(&asNative<pthread_rwlock_t>(native));
}

void SlimLock::acquire(LockMode mode) {
    const auto operation = mode == LockMode::shared ? pthread_rwlock_rdlock : pthread_rwlock_wrlock;
    operation(&asNative<pthread_rwlock_t>(native));
}

bool SlimLock::tryAcquire(LockMode mode) {
    const auto attempt = mode == LockMode::shared ? pthread_rwlock_tryrdlock : pthread_rwlock_trywrlock;
    // Any error, such as a lock already held, counts as not acquired.
    return attempt(&asNative<pthread_rwlock_t>(native)) == 0;
}

// One unlock call serves both modes, so the mode is not needed.
void SlimLock::release(LockMode) {
    pthread_rwlock_unlock(&asNative<pthread_rwlock_t>(native));
}

} // namespace Kestrova::Platform
