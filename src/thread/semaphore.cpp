/*
 * Adapts the platform's semaphore to signed time-outs and status codes, building it through
 * `reset` in the constructor too.
 */
#include "thread/semaphore.h"

namespace Kestrova::Thread {

SemaphoreImpl::SemaphoreImpl(uint32_t initialCount, uint32_t maximumCount)
    : maximum(static_cast<int32_t>(maximumCount)) {
    reset(initialCount);
}

int32_t SemaphoreImpl::wait(int32_t timeoutMs) {
    // Any negative time-out, such as -1, becomes the platform's unlimited wait; 0 stays 0.
    const uint32_t limit = timeoutMs < 0 ? Platform::kWaitForever : static_cast<uint32_t>(timeoutMs);
    return static_cast<int32_t>(system->wait(limit));
}

int32_t SemaphoreImpl::post(int32_t count) {
    return static_cast<int32_t>(system->post(count));
}

void SemaphoreImpl::reset(uint32_t initialCount) {
    system.emplace(static_cast<int32_t>(initialCount), maximum);
}

} // namespace Kestrova::Thread
