// The scenario's threads poll. A lock or a condition variable would order them in the eyes of the thread
// sanitizer, and so hide the races that the library has to prevent by itself.
#pragma once

#include "system/scenario/process.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace Kestrova::Quarn::Scenario {

/// A value that threads share without being ordered by it.
template <class Value>
class Hint {
public:
    Hint(Value initial = {}) : value(initial) {}

    operator Value() const { return value.load(std::memory_order_relaxed); }
    Hint& operator=(Value next) {
        value.store(next, std::memory_order_relaxed);
        return *this;
    }
    /// Moves on to `next`, and answers true, when the value is `expected`.
    bool replace(Value expected, Value next) {
        return value.compare_exchange_strong(expected, next, std::memory_order_relaxed);
    }

private:
    std::atomic<Value> value;
};

/// Without a time limit: that is the watchdog's.
void waitUntil(const auto& holds) {
    constexpr int kEagerTries = 300;
    for (int tries = 0; !holds();)
        if (tries < kEagerTries)
            ++tries;
        else
            nap();
}

/// Ends the process unless it is itself destroyed in a time that no load explains.
class Watchdog {
public:
    explicit Watchdog(std::string subject)
        : thread([this, subject = std::move(subject)] { watch(subject); }) {}

    ~Watchdog() {
        {
            const std::lock_guard lock(mutex);
            finished = true;
        }
        changed.notify_one();
        thread.join();
    }

private:
    void watch(const std::string& subject) {
        constexpr std::chrono::seconds kPatience{120};
        std::unique_lock lock(mutex);
        if (changed.wait_for(lock, kPatience, [this] { return finished; }))
            return;
        std::cerr << subject << " hangs, or its audio never came back\n";
        std::abort();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    std::thread thread;
};

} // namespace Kestrova::Quarn::Scenario
