#pragma once

#include "platform/sync.h"

namespace Kestrova {

/// An auto-reset event for any thread, not signalled at first. A signal lets one wait pass, now or
/// later; signals do not add up. `signal` and `reset` neither wait nor allocate, and `signal` calls the
/// system only when a thread waits, so an audio thread may signal where nobody may be waiting.
class FEvent {
public:
    static constexpr uint32_t kForever = Platform::kWaitForever;

    FEvent() : FEvent(nullptr) {}
    explicit FEvent(const char* name) : native(Platform::Event::Reset::automatic, false, name) {}

    bool signal() { return native.signal(); }
    bool reset() { return native.reset(); }

    /// True when the event was signalled; false when the time ran out or the wait failed.
    bool wait(uint32_t timeoutMs) { return native.wait(timeoutMs) == Platform::kSyncOk; }

private:
    Platform::Event native;
};

} // namespace Kestrova
