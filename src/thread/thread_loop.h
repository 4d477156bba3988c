// A worker thread that repeats a step until the step asks to end or the owner stops it.
#pragma once

#include "thread/priority.h"
#include "thread/thread.h"

namespace Kestrova::Thread {

/// All that happens between a start and the loop's end is one run of an `IThread`. The owner calls it;
/// the hooks, the step and the state callbacks must not start, stop, add to or destroy their own loop.
///
/// An exception from `begin`, a step or `end` ends the run there and goes to `err`. A loop that it
/// interrupted still counts as started until `stop` is called.
class IThreadLoop {
public:
    struct LoopConfig {
        /// UTF-8, and copied during creation.
        std::string_view name{};
        /// Answers 0 to go on. Anything else ends the loop for good.
        Callback step{};
        IThread::ExceptionHandler err{};
        IThread::PlatformInitializer initializer{};
        /// Runs after every start. When it fails no step runs, and the loop is stopped again.
        ContextFunction begin = [](std::any&) { return 0; };
        /// Runs after the last step, or after a `begin` that failed.
        std::function<void(std::any& context, int64_t beginStatus)> end = [](std::any&, int64_t) {};
        /// Handed to `begin` and `end`, and kept from one start to the next.
        std::any context{};
    };

    /// Waits for the loop to end, so the owner stops it first.
    virtual ~IThreadLoop() = default;

    /// As `IThread::addStateCallback`; it waits for a running loop to end.
    virtual void addStateCallback(ThreadState state, StateCallback callback) = 0;

    /// Waits for the last step of a stopped loop, and returns once the thread runs again. False when the
    /// loop is started already or has ended for good, or when its thread has ended.
    virtual bool start() = 0;

    /// As `IThread::waitForState`.
    virtual bool waitForState(ThreadState state, uint32_t timeoutMs) = 0;

    /// Enters `finished` at once, with that state's callbacks on the calling thread; `idle` follows when
    /// the step in progress and `end` have returned. False when the loop is not started.
    virtual bool stop() = 0;
};

/// A stopped loop. Throws as `createThread` does, the step being the callback.
std::unique_ptr<IThreadLoop> createThreadLoop(IThreadLoop::LoopConfig config);
std::unique_ptr<IThreadLoop> createThreadLoop(Priority priority, IThreadLoop::LoopConfig config);

} // namespace Kestrova::Thread
