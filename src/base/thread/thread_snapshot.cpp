#include "base/thread/thread_snapshot.h"

#include "platform/process.h"

#include <algorithm>

namespace Kestrova::Base::Thread {

bool FThreadSnapshot::take() {
    knownCount = Platform::listThreads(knownThreads);
    return knownCount >= 0;
}

void FThreadSnapshot::collectNew() {
    ThreadList current;
    const int32_t currentCount = Platform::listThreads(current);
    if (currentCount <= knownCount)
        return;

    const auto known = std::span(knownThreads).first(std::max(knownCount, 0));
    for (const uint32_t id : std::span(current).first(currentCount))
        if (newCount < std::ssize(newThreads) && std::ranges::find(known, id) == known.end())
            newThreads[newCount++] = id;
}

Platform::OwnedThread FThreadSnapshot::openNew(int32_t index) const {
    return index >= 0 && index < newCount ? Platform::openThread(newThreads[index]) : nullptr;
}

} // namespace Kestrova::Base::Thread
