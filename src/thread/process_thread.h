#pragma once

#include "platform/exception_filter.h"
#include "platform/thread.h"
#include "thread/semaphore.h"
#include "thread/thread.h"

#include <array>
#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Kestrova::Thread {

/// The one implementation of `IThread`. A run takes no lock and allocates nothing.
///
/// Whoever holds the run token owns the plain fields. `trigger` takes the token and passes it to the
/// worker through `go`; the worker gives it back when the run is over.
class ProcessThread final : public IThread {
public:
    /// See `createThread`.
    static std::unique_ptr<ProcessThread> create(Config config);
    ~ProcessThread() override;

    void addStateCallback(ThreadState state, StateCallback callback) override;
    bool trigger() override;
    bool waitForState(ThreadState state, uint32_t timeoutMs) override;

private:
    friend class ProcessThreadRunLoop;

    struct ThreadHandle {
        Platform::OwnedThread thread;
        ThreadHook hook;
    };

    explicit ProcessThread(Config config);
    static void validateConfig(const Config& config);
    void launch();
    void joinThread();
    /// Returns once neither `preRun` nor a run is pending or in progress.
    void waitForRunToken();

    static uint32_t threadEntry(void* self);
    static Platform::FilterDecision exceptionFilter(void* information, void* self);
    int64_t threadMain();
    bool runPreRun();
    bool runCallback();
    void finishRun();
    void retire();

    void setState(ThreadState next);
    Semaphore& semaphoreOf(ThreadState state);

    const std::string name;
    ThreadHandle handle;
    const Callback callback;
    const ExceptionHandler err;

    PlatformInitializer initializer;
    int64_t preRunStatus = -1;
    std::optional<std::string> preRunExceptionText;

    int64_t lastResult = 0;
    ThreadState currentState = ThreadState::idle;
    std::map<ThreadState, std::vector<StateCallback>> stateCallbacks;
    /// In the order of `ThreadState`. Only the current state's holds a count.
    std::array<Semaphore, 4> stateSemaphores{Semaphore(1), Semaphore(0), Semaphore(0), Semaphore(0)};

    bool quit = false;
    std::atomic<bool> ready = true; ///< Cleared by the worker when it will take no further run.
    Semaphore go{0};
    Semaphore runToken{0};
};

} // namespace Kestrova::Thread
