// A semaphore or an event is one atomic word, and the kernel only puts threads to sleep on it. So a
// post takes no lock, calls the kernel only for a sleeper, and the thread sanitizer sees every hand-over.
#include "platform/sync.h"

#include "platform/native_storage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Kestrova::Platform {
namespace {

// The error codes that Windows gives in the same cases.
constexpr SyncStatus kInvalidHandle = 6;
constexpr SyncStatus kInvalidParameter = 87;
constexpr SyncStatus kTooManyPosts = 298;

using Word = std::atomic<int32_t>;

/// In the place of 0, from when a thread goes to sleep on a word until the next post or signal.
constexpr int32_t kSleptOn = -1;

struct NativeSemaphore {
    Word count;
    const int32_t maximum; ///< 0 when the semaphore could not be made.
};

struct NativeEvent {
    Word signalled;
    const Event::Reset mode;
};

/// Wakes every sleeper, as the mark does not say how many there are; one that gets nothing marks the
/// word again. Uses only the word's address, since a thread that saw the new value may have destroyed it.
void wakeIfSleptOn(Word* word, int32_t formerValue) {
    if (formerValue == kSleptOn)
        syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, INT32_MAX);
}

/// Sleeps until woken, unless `word` is positive. False when `deadline`, if there is one, has passed.
bool sleepWhileEmpty(Word& word, const timespec* deadline) {
    int32_t empty = 0;
    word.compare_exchange_strong(empty, kSleptOn);
    const long outcome = syscall(SYS_futex, &word, FUTEX_WAIT_BITSET_PRIVATE, kSleptOn, deadline, nullptr,
                                 FUTEX_BITSET_MATCH_ANY);
    return outcome == 0 || errno != ETIMEDOUT;
}

timespec deadlineAfter(uint32_t timeoutMs) {
    using namespace std::chrono;
    const nanoseconds time = steady_clock::now().time_since_epoch() + milliseconds(timeoutMs);
    return {time / 1s, (time % 1s).count()};
}

/// Waits until `word` is positive, and takes `amount` off it in the same step.
SyncStatus take(Word& word, int32_t amount, uint32_t timeoutMs) {
    const auto tryTake = [&] {
        for (int32_t value = word; value > 0;)
            if (word.compare_exchange_weak(value, value - amount))
                return true;
        return false;
    };
    if (tryTake())
        return kSyncOk;

    const bool limited = timeoutMs != kWaitForever;
    const timespec deadline = limited ? deadlineAfter(timeoutMs) : timespec{};
    for (bool timeLeft = timeoutMs > 0; timeLeft;) {
        timeLeft = sleepWhileEmpty(word, limited ? &deadline : nullptr);
        if (tryTake())
            return kSyncOk;
    }
    return kSyncTimedOut;
}

} // namespace

RecursiveLock::RecursiveLock() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&makeNative<pthread_mutex_t>(native), &attributes);
    pthread_mutexattr_destroy(&attributes);
}

RecursiveLock::~RecursiveLock() {
    pthread_mutex_destroy(&asNative<pthread_mutex_t>(native));
}

void RecursiveLock::lock() {
    pthread_mutex_lock(&asNative<pthread_mutex_t>(native));
}

void RecursiveLock::unlock() {
    pthread_mutex_unlock(&asNative<pthread_mutex_t>(native));
}

bool RecursiveLock::tryLock() {
    return pthread_mutex_trylock(&asNative<pthread_mutex_t>(native)) == 0;
}

Semaphore::Semaphore(int32_t initialCount, int32_t maximumCount) {
    const bool sound = initialCount >= 0 && initialCount <= maximumCount;
    makeNative<NativeSemaphore>(native, initialCount, sound ? maximumCount : 0);
}

Semaphore::~Semaphore() = default;

SyncStatus Semaphore::wait(uint32_t timeoutMs) {
    auto& semaphore = asNative<NativeSemaphore>(native);
    return semaphore.maximum ? take(semaphore.count, 1, timeoutMs) : kInvalidHandle;
}

SyncStatus Semaphore::post(int32_t count, int32_t* previousCount) {
    auto& semaphore = asNative<NativeSemaphore>(native);
    if (count < 1)
        return kInvalidParameter;
    if (!semaphore.maximum)
        return kInvalidHandle;

    int32_t word = semaphore.count;
    int32_t previous = 0;
    do {
        previous = std::max(word, 0);
        if (count > semaphore.maximum - previous)
            return kTooManyPosts;
    } while (!semaphore.count.compare_exchange_weak(word, previous + count));
    wakeIfSleptOn(&semaphore.count, word);

    if (previousCount)
        *previousCount = previous;
    return kSyncOk;
}

Event::Event(Reset mode, bool signalled, const char*) {
    makeNative<NativeEvent>(native, signalled, mode);
}

Event::~Event() = default;

bool Event::signal() {
    Word& signalled = asNative<NativeEvent>(native).signalled;
    wakeIfSleptOn(&signalled, signalled.exchange(1));
    return true;
}

bool Event::reset() {
    int32_t set = 1; // A sleeper's mark stays.
    asNative<NativeEvent>(native).signalled.compare_exchange_strong(set, 0);
    return true;
}

SyncStatus Event::wait(uint32_t timeoutMs) {
    auto& event = asNative<NativeEvent>(native);
    return take(event.signalled, event.mode == Reset::automatic ? 1 : 0, timeoutMs);
}

} // namespace Kestrova::Platform
