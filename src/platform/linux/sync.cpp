// A semaphore or an event is one atomic word, and the kernel only puts threads to sleep on it. So a
// post takes no lock, and the thread sanitizer sees every hand-over.
#include "platform/sync.h"

#include "platform/native_storage.h"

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

struct NativeSemaphore {
    Word count;
    const int32_t maximum; ///< 0 when the semaphore could not be made.
};

struct NativeEvent {
    Word signalled;
    const Event::Reset mode;
};

/// Uses only the word's address, since a thread that saw the new value may have destroyed it.
void wake(Word* word, int32_t sleepers) {
    syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, sleepers);
}

/// Sleeps until woken, unless `word` is not 0. False when `deadline`, if there is one, has passed.
bool sleepWhileZero(Word& word, const timespec* deadline) {
    const long outcome =
        syscall(SYS_futex, &word, FUTEX_WAIT_BITSET_PRIVATE, 0, deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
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

    const timespec deadline = deadlineAfter(timeoutMs);
    for (bool timeLeft = timeoutMs > 0; timeLeft;) {
        timeLeft = sleepWhileZero(word, timeoutMs == kWaitForever ? nullptr : &deadline);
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

    int32_t previous = semaphore.count;
    do {
        if (count > semaphore.maximum - previous)
            return kTooManyPosts;
    } while (!semaphore.count.compare_exchange_weak(previous, previous + count));
    wake(&semaphore.count, count);

    if (previousCount)
        *previousCount = previous;
    return kSyncOk;
}

Event::Event(Reset mode, bool signalled, const char*) {
    makeNative<NativeEvent>(native, signalled, mode);
}

Event::~Event() = default;

bool Event::signal() {
    auto& event = asNative<NativeEvent>(native);
    const int32_t sleepers = event.mode == Reset::manual ? INT32_MAX : 1;
    event.signalled.exchange(1);
    wake(&event.signalled, sleepers);
    return true;
}

bool Event::reset() {
    asNative<NativeEvent>(native).signalled = 0;
    return true;
}

SyncStatus Event::wait(uint32_t timeoutMs) {
    auto& event = asNative<NativeEvent>(native);
    return take(event.signalled, event.mode == Reset::automatic ? 1 : 0, timeoutMs);
}

} // namespace Kestrova::Platform
