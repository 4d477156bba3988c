#pragma once

#include "standins/loopback/buffers.h"
#include "standins/loopback/device.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Standin {

/// The buffer switches of one driver, from `createBuffers` to `disposeBuffers`.
///
/// The driver calls `start`, `stop` and `close`, on any thread but the stream's own. Any thread may
/// call the rest meanwhile, and afterwards.
class Stream {
public:
    struct Stamp {
        int64_t position = 0;
        int64_t timeNs = 0;
    };

    /// What the next period is to get wrong. Anyone adds to it, and that period takes it away.
    struct Disturbance {
        std::atomic<int64_t> stalledPeriods = 0;
        std::atomic<int64_t> frames = 0;
        std::atomic<int64_t> nanoseconds = 0;
    };

    Stream(LoopbackDevice& device, Buffers buffers, int32_t frames, const OksaCallbacks& callbacks);

    void start(bool stepped, int64_t position);
    /// Waits for a buffer switch that another thread is in.
    void stop();
    /// Stops, and waits for every other callback too. None follows.
    void close();

    bool isRunning();
    bool step(const Tap& tap);
    /// Has `call` use the callbacks, unless the stream is closed. It does not wait for a buffer switch.
    bool callLibrary(const auto& call) {
        if (!enterCall())
            return false;
        const Leaving leaving{*this, &Stream::leaveCall};
        call(callbacks);
        return true;
    }
    /// Of the latest buffer switch.
    Stamp stamp() { return *latest.lock(); }

    const int32_t frames;
    std::atomic<bool> readsTimeCode = false;
    Disturbance disturbance;

private:
    enum class Outcome { switched, stalled, refused };

    /// Leaves also when a callback throws, so that `stop` does not wait for ever.
    struct Leaving {
        Stream& stream;
        void (Stream::*leave)();
        ~Leaving() { (stream.*leave)(); }
    };

    bool enterCall();
    void leaveCall();
    bool enterPeriod();
    void leavePeriod();
    void awaitOthersPeriod(std::unique_lock<std::mutex>& lock);

    void run();
    Outcome runPeriod(const Tap& tap);
    void switchBuffers(const LoopbackSettings::Switching& switching, const Tap& tap);
    void callBack(const LoopbackSettings::Switching& switching, const Stamp& now);

    LoopbackDevice& device;
    const OksaCallbacks callbacks;
    std::thread thread;
    Guarded<Stamp> latest;

    std::mutex mutex; ///< Guards the rest of this group. Never held during a callback.
    std::condition_variable changed;
    bool running = false;
    bool closed = false;
    std::thread::id periodThread; ///< The one thread that is in a period.
    int callsInProgress = 0;

    // Of the coming period. They belong to the thread that is in a period, and to `start`.
    Buffers buffers;
    int32_t bufferIndex = 0;
    int64_t position = 0;
    double timeNs = 0;
};

} // namespace Standin
