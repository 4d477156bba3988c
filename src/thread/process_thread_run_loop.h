#pragma once

#include "thread/process_thread.h"
#include "thread/thread_loop.h"

namespace Kestrova::Thread {

/// The one implementation of `IThreadLoop`. Between two steps it takes no lock.
class ProcessThreadRunLoop final : public IThreadLoop {
public:
    /// See `createThreadLoop`.
    static std::unique_ptr<ProcessThreadRunLoop> create(LoopConfig config);

    void addStateCallback(ThreadState state, StateCallback callback) override;
    bool start() override;
    bool waitForState(ThreadState state, uint32_t timeoutMs) override;
    bool stop() override;

private:
    ProcessThreadRunLoop() = default;

    bool canStart() const { return stopped && lastStepStatus == 0; }
    bool canStop() const { return !stopped && lastStepStatus == 0; }

    void onRunning();
    int64_t run(LoopConfig& config);
    int64_t repeat(const Callback& step);

    /// Lets one `start` at a time wait for the previous run, which needs `mutex` in order to end.
    Semaphore startTurn{1};
    /// Orders `start`, `stop` and the worker's own ending.
    Semaphore mutex{1};
    Semaphore started{0};

    std::atomic<bool> stopped = true;        ///< Written behind `mutex`.
    std::atomic<int64_t> lastStepStatus = 0; ///< Written by the worker.
    /// Behind `mutex`. While it is set, the thread's next change of state is left to `stop`.
    bool inRun = false;

    /// Last, so that its run has ended before the other fields go.
    std::unique_ptr<ProcessThread> thread;
};

} // namespace Kestrova::Thread
