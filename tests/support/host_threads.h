// Threads of a host's own, such as a plug-in host's workers, which live across the loads of a library and
// run what they are given.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Kestrova::Quarn {

/// Started together, and ended and joined together when this object goes.
class HostThreads {
public:
    explicit HostThreads(int count) {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this] { serve(); });
    }

    ~HostThreads() {
        {
            const std::lock_guard guard(lock);
            ending = true;
        }
        changed.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    }

    /// Runs `job` once on each thread, and returns when every one has run it.
    void runOnEach(const std::function<void()>& job) {
        std::unique_lock guard(lock);
        current = &job;
        ++round;
        finished = 0;
        changed.notify_all();
        changed.wait(guard, [this] { return finished == static_cast<int>(threads.size()); });
        current = nullptr;
    }

private:
    void serve() {
        int64_t done = 0;
        std::unique_lock guard(lock);
        for (;;) {
            changed.wait(guard, [&] { return ending || round > done; });
            if (ending)
                return;
            done = round;
            const std::function<void()>& job = *current;
            guard.unlock();
            job();
            guard.lock();
            if (++finished == static_cast<int>(threads.size()))
                changed.notify_all();
        }
    }

    std::mutex lock;
    std::condition_variable changed;
    const std::function<void()>* current = nullptr; ///< Behind `lock`, as are the three below.
    int64_t round = 0;
    int finished = 0;
    bool ending = false;
    std::vector<std::thread> threads;
};

} // namespace Kestrova::Quarn
