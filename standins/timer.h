#pragma once

#include <quarn/host.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Standin {

/// The host's timer and its millisecond clock. Any thread may call it, also from inside a tick.
///
/// It is as unforgiving as a real host's may be: it holds no reference to a listener, and `remove`
/// waits while another thread is inside that listener.
class Timer {
public:
    static constexpr std::chrono::milliseconds kDefaultPeriod{10};

    ~Timer() { stop(); }

    /// Ticks on a thread of its own from now on, and moves the clock by the time that passes.
    /// `start` and `stop` are for the timer's owner, and not for a listener.
    void start(std::chrono::milliseconds period = kDefaultPeriod);
    /// Ends that thread, after the tick that it is in.
    void stop();

    /// Calls each listener on this thread, in the order of their adding; one that is added meanwhile
    /// waits for the next tick. Ticks never overlap, and from inside a tick this does nothing.
    void tick(int times = 1);

    /// A listener that is added twice is called twice, and must be removed twice.
    void add(Kestrova::ITimerListener* listener);
    void remove(Kestrova::ITimerListener* listener);
    int listenerCount() const;

    /// Starts at 0. `tick` does not move it.
    uint32_t milliseconds() const { return clock; }
    void advance(uint32_t milliseconds) { clock += milliseconds; }

private:
    struct Entry {
        Kestrova::ITimerListener* listener;
        uint64_t serial;
    };

    void tickOnce();
    void run(std::chrono::milliseconds period);

    std::atomic<uint32_t> clock = 0;
    std::thread thread;

    mutable std::mutex mutex; ///< Guards what follows. Never held while a listener runs.
    std::condition_variable changed;
    std::vector<Entry> entries; ///< By rising serial.
    uint64_t nextSerial = 0;
    std::thread::id tickingThread;
    Kestrova::ITimerListener* calledListener = nullptr;
    bool stopping = false;
};

} // namespace Standin
