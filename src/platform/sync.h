// The system's locks, semaphores and events. Any thread may use them, and none allocates once it is
// made. A thread that a semaphore or an event has woken may destroy it at once. On Linux no wait here ends
// a thread that `terminateThread` was asked to end (see there).
//
// A post or a signal calls the system only to wake a thread that sleeps on it, so an audio thread may
// post where nobody waits. A manual or named event on Windows is the exception: it is the system's own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kestrova::Platform {

/// The outcome of a wait or a post: `kSyncOk`, `kSyncTimedOut`, or the system's error code.
using SyncStatus = uint32_t;

inline constexpr SyncStatus kSyncOk = 0;
inline constexpr SyncStatus kSyncTimedOut = 258;

/// The time-out, in place of milliseconds, of a wait without limit. A time-out of 0 only tests.
inline constexpr uint32_t kWaitForever = 0xFFFFFFFF;

/// A lock that its holder may take again, and must then give up as often. It promises no fairness.
class RecursiveLock {
public:
    RecursiveLock();
    ~RecursiveLock();
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void lock();
    void unlock();
    /// Takes the lock only if that needs no waiting.
    bool tryLock();

private:
    alignas(8) std::byte native[48];
};

/// A counting semaphore. One that the system refused to make fails every wait and every post.
class Semaphore {
public:
    static constexpr int32_t kLargestCount = INT32_MAX;

    explicit Semaphore(int32_t initialCount, int32_t maximumCount = kLargestCount);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    /// Takes one count.
    SyncStatus wait(uint32_t timeoutMs);
    /// Adds `count`, which must be positive, or fails and adds nothing when that would pass the
    /// maximum. Never waits.
    SyncStatus post(int32_t count = 1, int32_t* previousCount = nullptr);

private:
    alignas(8) std::byte native[16];
};

/// A flag to wait for. One that the system refused to make fails every operation.
class Event {
public:
    enum class Reset {
        automatic, ///< A signal lets one wait pass. Signals do not add up.
        manual     ///< A signal lets every wait pass until `reset`.
    };

    /// On Windows, events of the same `name` are one event. Linux ignores the name.
    explicit Event(Reset mode, bool signalled = false, const char* name = nullptr);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    /// Never waits.
    bool signal();
    bool reset();
    SyncStatus wait(uint32_t timeoutMs);

private:
    alignas(8) std::byte native[16];
};

} // namespace Kestrova::Platform
