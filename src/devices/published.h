#pragma once

#include <algorithm>
#include <atomic>
#include <forward_list>
#include <utility>

namespace Kestrova::Quarn {

/// A value that changes rarely, under the control lock, and that any thread reads without a lock.
///
/// Former values are kept, each once, until the end. So a reader is never overtaken, and a pointer into
/// a value can be handed to the client, who cannot know when the timer resets a device.
template <class T>
class Published {
public:
    Published() { publish(T{}); }

    const T& operator*() const { return *current.load(std::memory_order_acquire); }
    const T* operator->() const { return &**this; }

    void publish(T value) {
        const auto known = std::ranges::find(history, value);
        current = known != history.end() ? &*known : &history.emplace_front(std::move(value));
    }

private:
    std::forward_list<T> history;
    std::atomic<const T*> current;
};

} // namespace Kestrova::Quarn
