#pragma once

#include "platform/thread.h"

#include <array>
#include <cstdint>
#include <span>

namespace Kestrova::Base::Thread {

/// Finds the threads that were started in this process after a certain moment, such as those of a driver.
/// It looks at the first 256 threads only. One thread at a time may use it.
class FThreadSnapshot {
public:
    /// Notes the threads that exist now. False when the system will not list them.
    bool take();

    /// If there are more threads now than `take` noted, appends the ids of those that it did not note, until
    /// 32 are collected. The list is never cleared, so a further call appends a thread again.
    void collectNew();

    std::span<const uint32_t> getNew() const { return std::span(newThreads).first(newCount); }

    /// A handle through which that collected thread can be given a priority. Null for an index outside
    /// `getNew`, and when the thread cannot be opened.
    Platform::OwnedThread openNew(int32_t index) const;

private:
    using ThreadList = std::array<uint32_t, 256>;

    ThreadList knownThreads{};
    int32_t knownCount = 0; ///< -1 when `take` failed.
    std::array<uint32_t, 32> newThreads{};
    int32_t newCount = 0;
};

} // namespace Kestrova::Base::Thread
