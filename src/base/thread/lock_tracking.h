// Each thread's record of the slim locks that it holds, and what happens when it misuses one.
#pragma once

#include "platform/slim_lock.h"

#include <quarn/unknown.h>

#include <array>
#include <cstdint>

namespace Kestrova::Base::Thread {

using Platform::LockMode;

/// A release of a lock that is not held, in the wrong mode or out of order; a thread that ends while it
/// holds a lock; a system without slim locks.
inline constexpr int32_t kLockMisused = -1;
/// The thread has no record, or cannot be given one.
inline constexpr int32_t kLockNotTracked = -2;
/// An exclusive request by a thread that holds the lock shared.
inline constexpr int32_t kLockUpgradeRefused = -3;
/// A seventeenth lock held by one thread.
inline constexpr int32_t kTooManyLocks = -4;

/// Is called on the thread at fault. If it returns, a request that was refused is not carried out.
using LockErrorHook = void (*)(int32_t code);

/// Null brings back the default, which aborts the process. Any thread may call these two.
void setLockErrorHook(LockErrorHook hook);
void reportLockError(int32_t code);

/// One thread's record, kept in an `FThreadLocalSlot`. The static operations work on the caller's own.
class FLockTracking final : public IUnknown {
public:
    /// A flag of `leave`.
    static constexpr int32_t kAnyOrder = 1;

    /// Makes the slot, unless it is there. Must come before the others.
    static void setUp();
    /// Gives the thread a new, empty record in place of any it had. Answers it, borrowed, or null.
    static FLockTracking* create();

    /// Counts one more hold and answers their number, or reports and answers an error code. A shared
    /// request by the exclusive holder is a further exclusive hold.
    static int32_t enter(const void* lock, LockMode mode);
    /// Counts one hold less and answers how many remain, or reports and answers an error code. The last
    /// hold must end in the mode of the first. Locks are left in the reverse order of entering: without
    /// `kAnyOrder` any other order is reported, but still carried out.
    static int32_t leave(const void* lock, LockMode mode, int32_t flags);
    static bool holdsShared(const void* lock);

    Result queryInterface(const Uid* id, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

private:
    struct Entry {
        const void* lock;
        int32_t count;
        LockMode mode;
    };

    FLockTracking() = default;
    ~FLockTracking();

    static FLockTracking* current();
    Entry* find(const void* lock);

    int32_t refCount = 1;
    std::array<Entry, 16> entries{}; ///< In the order of entering, without gaps.
    size_t used = 0;
};

} // namespace Kestrova::Base::Thread
