/*
 * Gives one interface to two forms of lock, chosen at construction. In the slim form
 * `FLockTracking` is asked first, and only a thread's first and last hold reach the system's lock.
 * The emulated form keeps its counts behind a re-entrant mutex.
 */
#include "base/thread/read_write_lock.h"

#include "base/thread/lock.h"
#include "platform/sync.h"

namespace Kestrova::Base::Thread {

/// The writer holds the mutex throughout; a reader holds it only to be counted.
class FReadWriteLock::Emulation {
public:
    void lock(LockMode mode) { mode == LockMode::shared ? addReader() : beginWriting(); }
    void unlock(LockMode mode) { mode == LockMode::shared ? removeReader() : endWriting(); }

private:
    void addReader() {
        const ScopedLock guard(mutex);
        if (readers++ == 0)
            noReaders.reset();
    }

    void removeReader() {
        const ScopedLock guard(mutex);
        if (readers > 0 && --readers == 0)
            noReaders.signal();
    }

    void beginWriting() {
        mutex.lock();
        // A writer may hold the lock shared as well and so be among `readers`; with `writerHolds`
        // above 0 it must not wait for itself. The count is tested again after each wait, because
        // a new reader may have got the mutex first.
        while (readers > 0 && writerHolds == 0) {
            // The readers need the mutex to leave.
            mutex.unlock();
            noReaders.wait(Platform::kWaitForever);
            mutex.lock();
        }
        ++writerHolds;
    }

    void endWriting() {
        // While there is a writer, no other thread can have the mutex.
        const ScopedTryLock guard(mutex);
        // The guard adds a hold of its own, so the mutex is unlocked twice: here for
        // `beginWriting`, then by the guard.
        if (guard && writerHolds > 0) {
            --writerHolds;
            mutex.unlock();
        }
    }

    FLock mutex;
    // Signalled while `readers` is 0. Being manual, it stays so, and a writer that has just let go
    // of the mutex cannot miss it.
    Platform::Event noReaders{Platform::Event::Reset::manual, true};
    int32_t readers = 0;     ///< Behind `mutex`.
    int32_t writerHolds = 0; ///< Behind `mutex`.
};

FReadWriteLock::FReadWriteLock(const char*, bool wantsSlim) {
    if (wantsSlim && Platform::SlimLock::isAvailable()) {
        FLockTracking::setUp();
        slim = std::make_unique<Platform::SlimLock>();
        return;
    }
    if (wantsSlim)
        reportLockError(kLockMisused);
    emulated = std::make_unique<Emulation>();
}

FReadWriteLock::~FReadWriteLock() = default;

bool FReadWriteLock::lock(LockMode mode) {
    if (emulated) {
        emulated->lock(mode);
        return true;
    }
    const int32_t holds = FLockTracking::enter(this, mode);
    if (holds == 1)
        slim->acquire(mode);
    return holds > 0;
}

bool FReadWriteLock::tryLock(LockMode mode) {
    if (emulated)
        return false;
    const int32_t holds = FLockTracking::enter(this, mode);
    if (holds == 1 && !slim->tryAcquire(mode)) {
        // Takes back the count just made. That entry is the newest, so the order is right and
        // nothing is reported.
        FLockTracking::leave(this, mode, 0);
        return false;
    }
    return holds > 0;
}

void FReadWriteLock::unlock(LockMode mode) {
    if (emulated)
        emulated->unlock(mode);
    else if (FLockTracking::leave(this, mode, 0) == 0)
        slim->release(mode);
}

} // namespace Kestrova::Base::Thread
