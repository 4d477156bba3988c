// A semaphore, and an automatic event, is one atomic word in front of a system semaphore, on which only
// those threads sleep that found nothing to take. So a post or a signal that nobody waits for changes the
// word and calls no system function; one that finds sleepers lets as many through as it may.
//
// The word holds what may be taken when it is positive, and the number of sleepers, negated, when it is
// negative. A sleeper counts itself in before it sleeps; a post that finds it counts it through and posts
// the system semaphore once for it. So a post that comes between the count and the sleep is not lost. A
// sleeper whose time runs out counts itself out again, unless a post has counted it through already: then
// it takes that post's wake-up, or, where a later sleeper took it first, counts itself out after all.
#include "platform/sync.h"

#include "platform/native_storage.h"
#include "platform/windows/sync_sleep.h"

#include <algorithm>
#include <atomic>

#include <windows.h>

namespace Kestrova::Platform {
namespace {

static_assert(kSyncOk == WAIT_OBJECT_0 && kSyncTimedOut == WAIT_TIMEOUT && kWaitForever == INFINITE);

using Word = std::atomic<int32_t>;

struct NativeSemaphore {
    Word count;
    const int32_t maximum;
    const HANDLE sleepers; ///< Null when the semaphore could not be made.
};

/// An automatic event without a name is a semaphore whose count does not pass 1. A manual or named
/// one is the system's event, as other processes may share it.
struct NativeEvent {
    Word signalled;
    const bool ownWord;
    const HANDLE system; ///< The sleepers' semaphore, or the system's event.
};

SyncStatus waitFor(HANDLE object, uint32_t timeoutMs) {
    const DWORD outcome = WaitForSingleObject(object, timeoutMs);
    return outcome == WAIT_FAILED ? GetLastError() : outcome;
}

void close(HANDLE object) {
    if (object)
        CloseHandle(object);
}

/// Set by tests only.
std::atomic<SystemSleep> replacedSleep = nullptr;

SyncStatus sleepOn(HANDLE sleepers, uint32_t timeoutMs) {
    const SystemSleep replaced = replacedSleep.load(std::memory_order_acquire);
    return replaced ? replaced(sleepers, timeoutMs) : waitFor(sleepers, timeoutMs);
}

HANDLE makeSleepers() {
    return CreateSemaphoreW(nullptr, 0, LONG_MAX, nullptr);
}

/// Takes `amount` from `word` without waiting when it is positive.
bool tryTake(Word& word, int32_t amount) {
    for (int32_t value = word; value > 0;)
        if (word.compare_exchange_weak(value, value - amount))
            return true;
    return false;
}

/// Takes `amount` from `word` when it is positive, or else sleeps on `sleepers` until a post counts
/// this thread through.
SyncStatus take(Word& word, HANDLE sleepers, int32_t amount, uint32_t timeoutMs) {
    if (tryTake(word, amount))
        return kSyncOk;
    if (timeoutMs == 0)
        return kSyncTimedOut;

    for (int32_t value = word;;) {
        const bool available = value > 0;
        if (word.compare_exchange_weak(value, available ? value - amount : value - 1)) {
            if (available)
                return kSyncOk;
            break;
        }
    }
    SyncStatus status = sleepOn(sleepers, timeoutMs);
    // A post that has counted this sleeper through has its wake-up on the way; but a sleeper that came
    // since may take that one, and then the word counts this sleeper in again. So it waits briefly, and
    // counts itself out as soon as the word shows a sleeper that no post will wake.
    constexpr uint32_t kWakeUpOnItsWayMs = 1;
    while (status != kSyncOk) {
        for (int32_t value = word; value < 0;)
            if (word.compare_exchange_weak(value, value + 1))
                return status;
        status = sleepOn(sleepers, kWakeUpOnItsWayMs);
    }
    return kSyncOk;
}

/// Counts through as many sleepers as `value`, the word before a post, shows, up to `count`.
void wakeSleepers(HANDLE sleepers, int32_t value, int32_t count) {
    if (value < 0)
        ReleaseSemaphore(sleepers, std::min(count, -value), nullptr);
}

} // namespace

SyncStatus sleepOnSystem(void* sleepers, uint32_t timeoutMs) {
    return waitFor(sleepers, timeoutMs);
}

SystemSleep replaceSystemSleep(SystemSleep sleep) {
    return replacedSleep.exchange(sleep, std::memory_order_acq_rel);
}

RecursiveLock::RecursiveLock() {
    InitializeCriticalSection(&makeNative<CRITICAL_SECTION>(native));
}

RecursiveLock::~RecursiveLock() {
    DeleteCriticalSection(&asNative<CRITICAL_SECTION>(native));
}

void RecursiveLock::lock() {
    EnterCriticalSection(&asNative<CRITICAL_SECTION>(native));
}

void RecursiveLock::unlock() {
    LeaveCriticalSection(&asNative<CRITICAL_SECTION>(native));
}

bool RecursiveLock::tryLock() {
    return TryEnterCriticalSection(&asNative<CRITICAL_SECTION>(native));
}

Semaphore::Semaphore(int32_t initialCount, int32_t maximumCount) {
    const bool sound = initialCount >= 0 && maximumCount > 0 && initialCount <= maximumCount;
    makeNative<NativeSemaphore>(native, initialCount, maximumCount, sound ? makeSleepers() : nullptr);
}

Semaphore::~Semaphore() {
    close(asNative<NativeSemaphore>(native).sleepers);
}

SyncStatus Semaphore::wait(uint32_t timeoutMs) {
    auto& semaphore = asNative<NativeSemaphore>(native);
    return semaphore.sleepers ? take(semaphore.count, semaphore.sleepers, 1, timeoutMs)
                              : ERROR_INVALID_HANDLE;
}

SyncStatus Semaphore::post(int32_t count, int32_t* previousCount) {
    auto& semaphore = asNative<NativeSemaphore>(native);
    if (count < 1)
        return ERROR_INVALID_PARAMETER;
    // A thread that this post lets through may destroy the semaphore before the post returns.
    const HANDLE sleepers = semaphore.sleepers;
    if (!sleepers)
        return ERROR_INVALID_HANDLE;

    int32_t value = semaphore.count;
    int32_t previous = 0;
    do {
        previous = std::max(value, 0);
        if (count > semaphore.maximum - previous)
            return ERROR_TOO_MANY_POSTS;
    } while (!semaphore.count.compare_exchange_weak(value, value + count));
    if (previousCount)
        *previousCount = previous;
    wakeSleepers(sleepers, value, count);
    return kSyncOk;
}

Event::Event(Reset mode, bool signalled, const char* name) {
    const bool ownWord = mode == Reset::automatic && !name;
    const HANDLE system =
        ownWord ? makeSleepers() : CreateEventA(nullptr, mode == Reset::manual, signalled, name);
    makeNative<NativeEvent>(native, ownWord && signalled ? 1 : 0, ownWord, system);
}

Event::~Event() {
    close(asNative<NativeEvent>(native).system);
}

bool Event::signal() {
    auto& event = asNative<NativeEvent>(native);
    const HANDLE system = event.system;
    if (!event.ownWord || !system)
        return SetEvent(system);

    int32_t value = event.signalled;
    while (value < 1 && !event.signalled.compare_exchange_weak(value, value + 1)) {
    }
    wakeSleepers(system, value, 1);
    return true;
}

bool Event::reset() {
    auto& event = asNative<NativeEvent>(native);
    if (!event.ownWord || !event.system)
        return ResetEvent(event.system);
    int32_t set = 1; // Sleepers stay counted.
    event.signalled.compare_exchange_strong(set, 0);
    return true;
}

SyncStatus Event::wait(uint32_t timeoutMs) {
    auto& event = asNative<NativeEvent>(native);
    if (!event.ownWord || !event.system)
        return waitFor(event.system, timeoutMs);
    return take(event.signalled, event.system, 1, timeoutMs);
}

} // namespace Kestrova::Platform
