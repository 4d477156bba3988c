#pragma once

#include "platform/sync.h"

namespace Kestrova {

/// A counting semaphore for any thread. `post` and `wait(0)` neither wait nor allocate.
class FSemaphore {
public:
    explicit FSemaphore(int32_t initialCount) : native(initialCount) {}

    /// True when a count was taken. A time-out of 0 only tests; a negative one waits without limit.
    bool wait(int32_t timeoutMs) {
        return native.wait(timeoutMs < 0 ? Platform::kWaitForever : timeoutMs) == Platform::kSyncOk;
    }

    /// False, adding nothing, when the system refuses: the count cannot pass 2^31 - 1.
    bool post(int32_t count = 1) { return native.post(count) == Platform::kSyncOk; }

private:
    Platform::Semaphore native;
};

} // namespace Kestrova
