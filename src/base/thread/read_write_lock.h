#pragma once

#include "base/thread/lock_tracking.h"

#include <memory>

namespace Kestrova::Base::Thread {

/// A lock for many readers or one writer. It waits and allocates, so it is not for audio threads.
///
/// A thread may take it again in the mode that it holds, or shared while it holds it exclusively, and must
/// unlock as often. It comes in two forms:
/// - The slim form is the system's lock with `FLockTracking`, which reports misuse to the error hook.
/// - The emulated form is a mutex, a count of readers and an event. It cannot be tried and reports nothing:
///   an unlock that nobody owes does nothing, and a reader that asks to write waits for ever.
class FReadWriteLock {
public:
    /// The name is not kept. A system without slim locks is reported, and then gets the emulated form.
    FReadWriteLock(const char* name, bool slim);
    ~FReadWriteLock();

    /// These two wait. They answer false, without the lock, only when the error hook was told and returned.
    bool lockShared() { return lock(LockMode::shared); }
    bool lockExclusive() { return lock(LockMode::exclusive); }

    bool tryLockShared() { return tryLock(LockMode::shared); }
    /// False, and no error, for a thread that holds the lock shared.
    bool tryLockExclusive() { return !FLockTracking::holdsShared(this) && tryLock(LockMode::exclusive); }

    void unlockShared() { unlock(LockMode::shared); }
    void unlockExclusive() { unlock(LockMode::exclusive); }

private:
    class Emulation;

    bool lock(LockMode mode);
    bool tryLock(LockMode mode);
    void unlock(LockMode mode);

    // Exactly one of them is set.
    std::unique_ptr<Platform::SlimLock> slim;
    std::unique_ptr<Emulation> emulated;
};

} // namespace Kestrova::Base::Thread
