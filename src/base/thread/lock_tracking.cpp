/*
 * Counts which locks each thread holds, how often and in which mode, so that the caller knows when
 * to touch the real lock: `enter` answers 1 for a first hold, `leave` 0 for the last. A thread's
 * first `enter` puts its record into the thread-local slot that `setUp` publishes. Each thread
 * works on its own record alone, so the entries need no lock. The error hook may return, so
 * callers must handle negative answers too.
 */
#include "base/thread/lock_tracking.h"

#include "base/ptr.h"
#include "base/query.h"
#include "base/thread/atomic.h"
#include "base/thread/lock.h"
#include "base/thread/thread_local_slot.h"
#include "platform/process.h"

#include <algorithm>
#include <atomic>

namespace Kestrova::Base::Thread {
namespace {

void abortProcess(int32_t) {
    Platform::abortQuietly();
}

std::atomic<LockErrorHook> lockErrorHook = abortProcess; ///< Any thread writes it.
std::atomic<FThreadLocalSlot*> trackingSlot = nullptr;   ///< `setUp` publishes it.

int32_t refuse(int32_t code) {
    reportLockError(code);
    return code;
}

} // namespace

void setLockErrorHook(LockErrorHook hook) {
    lockErrorHook = hook ? hook : abortProcess;
}

void reportLockError(int32_t code) {
    lockErrorHook.load()(code);
}

void FLockTracking::setUp() {
    static FLock slotLock;
    static FThreadLocalSlot slot;

    const ScopedLock guard(slotLock);
    // Published only after `init` has succeeded, so a non-null `trackingSlot` can be used at once.
    if (slot.init())
        trackingSlot = &slot;
    else
        reportLockError(kLockNotTracked);
}

FLockTracking* FLockTracking::create() {
    FThreadLocalSlot* const slot = trackingSlot;
    // The record is born with a count of 1, which this pointer gives up at the end of the scope.
    // By then `set` has added the slot's own count; if it failed, the record is deleted.
    const FPtr<FLockTracking> record = owned(new FLockTracking);
    if (slot && slot->set(record.get()))
        return current();
    reportLockError(kLockNotTracked);
    return nullptr;
}

int32_t FLockTracking::enter(const void* lock, LockMode mode) {
    FLockTracking* record = current();
    if (!record && !(record = create()))
        return kLockNotTracked;

    // Comes before the check for room, so a thread with 16 locks can still re-enter one of them.
    if (Entry* const entry = record->find(lock)) {
        if (mode == LockMode::exclusive && entry->mode == LockMode::shared)
            return refuse(kLockUpgradeRefused);
        return ++entry->count;
    }
    if (record->used == record->entries.size())
        return refuse(kTooManyLocks);
    record->entries[record->used++] = {lock, 1, mode};
    return 1;
}

int32_t FLockTracking::leave(const void* lock, LockMode mode, int32_t flags) {
    FLockTracking* const record = current();
    if (!record) {
        // A thread that has no record has never held a lock.
        reportLockError(trackingSlot ? kLockMisused : kLockNotTracked);
        return kLockNotTracked;
    }

    Entry* const entry = record->find(lock);
    // Only the last hold has its mode checked. After exclusive, then shared, the count is 2 and
    // the mode exclusive: leaving shared and then exclusive works, but in the other order the
    // second is refused.
    if (!entry || (entry->count == 1 && entry->mode != mode))
        return refuse(kLockMisused);
    if (--entry->count > 0)
        return entry->count;

    Entry* const top = &record->entries[--record->used];
    // Closes the gap in order: of A, B, C, leaving A moves B and C to 0 and 1. For the top entry
    // the range is empty.
    std::copy(entry + 1, top + 1, entry);
    if (entry != top && !(flags & kAnyOrder))
        reportLockError(kLockMisused);
    return 0;
}

bool FLockTracking::holdsShared(const void* lock) {
    FLockTracking* const record = current();
    const Entry* const entry = record ? record->find(lock) : nullptr;
    return entry && entry->mode == LockMode::shared;
}

Result FLockTracking::queryInterface(const Uid* id, void** obj) {
    return answerQuery<IUnknown>(this, id, obj);
}

uint32_t FLockTracking::addRef() {
    return atomicAdd(refCount, 1);
}

uint32_t FLockTracking::release() {
    const int32_t remaining = atomicAdd(refCount, -1);
    if (remaining == 0)
        delete this;
    // A local copy, since the object may be deleted by now.
    return remaining;
}

FLockTracking::~FLockTracking() {
    if (used > 0)
        reportLockError(kLockMisused);
}

FLockTracking* FLockTracking::current() {
    const FThreadLocalSlot* const slot = trackingSlot;
    return slot ? static_cast<FLockTracking*>(slot->get()) : nullptr;
}

// From the top down: the lock entered last is the likeliest to be asked for.
FLockTracking::Entry* FLockTracking::find(const void* lock) {
    for (size_t i = used; i-- > 0;)
        if (entries[i].lock == lock)
            return &entries[i];
    return nullptr;
}

} // namespace Kestrova::Base::Thread
