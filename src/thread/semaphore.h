// The thread library's counting semaphore. Any thread may wait and post; neither allocates.
#pragma once

#include "platform/sync.h"

#include <optional>

namespace Kestrova::Thread {

/// A system semaphore with a maximum count. Its operations answer as those of `Semaphore` do.
class SemaphoreImpl {
public:
    SemaphoreImpl(uint32_t initialCount, uint32_t maximumCount);

    int32_t wait(int32_t timeoutMs);
    int32_t post(int32_t count);
    /// Replaces the system semaphore. No other thread may be using it.
    void reset(uint32_t initialCount);

private:
    const int32_t maximum;
    std::optional<Platform::Semaphore> system; ///< Never empty.
};

/// When the system cannot make it, every wait and post answers the system's error code.
class Semaphore {
public:
    static constexpr int32_t kForever = -1;
    static constexpr int32_t kTaken = Platform::kSyncOk;
    static constexpr int32_t kTimedOut = Platform::kSyncTimedOut;

    explicit Semaphore(uint32_t initialCount) : impl(initialCount, Platform::Semaphore::kLargestCount) {}

    /// Takes one count. Answers `kTaken`, `kTimedOut` or the system's error code. Any negative time-out
    /// means no limit.
    int32_t wait(int32_t timeoutMs) { return impl.wait(timeoutMs); }
    /// Adds one count without waiting. Answers 0 or the system's error code.
    int32_t post() { return impl.post(1); }

private:
    SemaphoreImpl impl;
};

/// Waits for one count of a semaphore and holds it for a scope.
class ScopedCount {
public:
    explicit ScopedCount(Semaphore& semaphore) : held(&semaphore) { held->wait(Semaphore::kForever); }
    ~ScopedCount() {
        if (held)
            held->post();
    }
    ScopedCount(const ScopedCount&) = delete;
    ScopedCount& operator=(const ScopedCount&) = delete;

    /// Leaves it to another thread to give the count back.
    void handOver() { held = nullptr; }

private:
    Semaphore* held;
};

} // namespace Kestrova::Thread
