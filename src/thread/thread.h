// A worker thread that runs its callback once per trigger.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace Kestrova::Thread {

/// A run takes a thread through these in order, and back to `idle`.
enum class ThreadState : uint32_t { idle, triggered, running, finished };

using Callback = std::function<int64_t()>;
/// Receives the result of the latest run that has ended, or 0 before the first.
using StateCallback = std::function<void(int64_t lastResult)>;
/// Prepares for work or clears up after it. Answers 0 for success.
using ContextFunction = std::function<int64_t(std::any& context)>;
/// Receives the system's description of an exception (see platform/exception_filter.h).
using ThreadHook = std::function<int64_t(void* exceptionInformation)>;

/// Owns one system thread. Any thread may call it, but the callback and the state callbacks must not
/// trigger, add to or destroy their own thread: each of these waits for the run in progress to end.
class IThread {
public:
    /// Decides what a `std::exception` from the callback does. The answer becomes the run's result.
    struct ExceptionHandler {
        /// The thread waits for the next trigger.
        static constexpr int64_t kCarryOn = 0;
        /// The exception's text is thrown out of the thread, which ends the process unless the system
        /// has another handler. Any answer but these two ends the thread in good order.
        static constexpr int64_t kPassOn = -1;

        std::function<int64_t(const std::exception&)> handleException = [](const std::exception&) {
            return kPassOn;
        };
    };

    /// What runs first and last on the thread.
    struct PlatformInitializer {
        /// When it fails, so does the thread's creation, and `postRun` is not called.
        ContextFunction preRun = [](std::any&) { return 0; };
        std::function<void(std::any& context)> postRun = [](std::any&) {};
        std::any context{};
        /// Called on the thread when an exception leaves it. May be empty; its answer is not used.
        ThreadHook threadHook{};
    };

    struct Config {
        /// UTF-8, and copied during creation.
        std::string_view name{};
        Callback callback{};
        ExceptionHandler err{};
        PlatformInitializer initializer{};
    };

    /// Waits for a run in progress, then for the thread to end. The owner makes a long callback return.
    virtual ~IThread() = default;

    /// `callback` is called whenever the thread enters `state`, before any waiter for that state is
    /// released: for `triggered` on the triggering thread, otherwise on the worker.
    virtual void addStateCallback(ThreadState state, StateCallback callback) = 0;

    /// Starts one run, as soon as the one in progress has ended. False when the thread has ended.
    /// When a callback of `triggered` throws, no run starts and the thread stays idle.
    virtual bool trigger() = 0;

    /// False when the time ran out; 2^31 ms and more mean no limit. A state that the thread merely
    /// passes through may be missed. Throws `std::out_of_range` for a value that is no state.
    virtual bool waitForState(ThreadState state, uint32_t timeoutMs) = 0;
};

inline constexpr uint32_t kNoTimeLimit = 0xFFFFFFFF;

/// Returns once `preRun` has succeeded. Throws `std::invalid_argument` for a configuration that lacks
/// something, `std::system_error` when the system refuses, `std::range_error` for a name that is not
/// UTF-8, `std::runtime_error` when `preRun` answers a failure, and a plain `std::exception` with the
/// same text when it throws. No thread is left in any of these cases.
std::unique_ptr<IThread> createThread(IThread::Config config);

} // namespace Kestrova::Thread
