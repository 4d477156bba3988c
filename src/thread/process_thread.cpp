/*
 * Runs a callback on one long-lived system thread, once for each accepted `trigger`. `create`
 * starts the worker and waits until `preRun` is done. From then on `trigger` takes the run token,
 * posts `go` and leaves the token to the worker, which posts it again after the run. Each change
 * of state moves a single count from the old state's semaphore to the new one's, and that is what
 * `waitForState` waits for. The destructor takes the token first, so a run already triggered ends
 * before the worker is told to leave.
 */
#include "thread/process_thread.h"

#include <locale>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace Kestrova::Thread {
namespace {

/// Carries the text of another exception, and nothing of its type.
class CarriedException final : public std::exception {
public:
    explicit CarriedException(const std::string& what) : text(std::make_shared<std::string>(what)) {}
    const char* what() const noexcept override { return text->c_str(); }

private:
    std::shared_ptr<const std::string> text; ///< Shared, so that copying the exception cannot throw.
};

std::u16string widen(std::string_view name) {
    using Converter = std::codecvt<char16_t, char8_t, std::mbstate_t>;
    const std::u8string narrow(name.begin(), name.end());
    // One unit per byte is always enough: a two-byte character becomes one unit, a four-byte
    // character two.
    std::u16string wide(narrow.size(), u'\0');

    std::mbstate_t state{};
    const char8_t* narrowEnd = narrow.data() + narrow.size();
    const char8_t* read = nullptr;
    char16_t* written = nullptr;
    std::use_facet<Converter>(std::locale::classic())
        .in(state, narrow.data(), narrowEnd, read, wide.data(), wide.data() + wide.size(), written);
    // Malformed or cut-off UTF-8 stops the conversion before the end of the name.
    if (read != narrowEnd)
        throw std::range_error("bad conversion");
    return {wide.data(), written};
}

} // namespace

std::unique_ptr<IThread> createThread(IThread::Config config) {
    return ProcessThread::create(std::move(config));
}

// The owner's side

std::unique_ptr<ProcessThread> ProcessThread::create(Config config) {
    validateConfig(config);
    std::unique_ptr<ProcessThread> thread(new ProcessThread(std::move(config)));
    thread->launch();
    // The worker posts the first token only after `preRun`, whether that succeeded or not, so the
    // fields read below are settled.
    thread->waitForRunToken();

    if (thread->preRunExceptionText)
        throw CarriedException(*thread->preRunExceptionText);
    if (thread->preRunStatus != 0)
        throw std::runtime_error("preRun () exited with status " + std::to_string(thread->preRunStatus));

    // A name that is not valid UTF-8 throws here; `thread` is then destroyed, which ends the
    // worker, and the creation fails.
    Platform::setThreadDescription(thread->handle.thread.get(), widen(thread->name).c_str());
    return thread;
}

void ProcessThread::validateConfig(const Config& config) {
    const auto require = [](bool holds, const char* otherwise) {
        if (!holds)
            throw std::invalid_argument(otherwise);
    };
    require(!config.name.empty(), "name is empty");
    require(config.callback != nullptr, "callback is empty");
    require(config.err.handleException != nullptr, "err.handleException is empty");
    require(config.initializer.preRun != nullptr, "initializer.preRun is empty");
    require(config.initializer.postRun != nullptr, "initializer.postRun is empty");
}

// `handle` is declared before `initializer`, so the hook is copied before `config.initializer` is
// moved from. Reordering these fields would break that.
ProcessThread::ProcessThread(Config config)
    : name(config.name), handle{nullptr, config.initializer.threadHook}, callback(std::move(config.callback)),
      err(std::move(config.err)), initializer(std::move(config.initializer)) {}

void ProcessThread::launch() {
    if (const int32_t error = Platform::createSuspendedThread(threadEntry, this, handle.thread))
        throw std::system_error(error, std::system_category(), "could not create thread");

    if (const int32_t error = Platform::resumeThread(handle.thread.get())) {
        // It has run nothing, so it holds nothing that ending it by force could leave behind.
        Platform::terminateThread(handle.thread.get());
        // This also empties the handle, which makes the destructor return at once. It would
        // otherwise wait for a token that the worker never posted.
        joinThread();
        throw std::system_error(error, std::system_category(), "could not resume thread");
    }
}

ProcessThread::~ProcessThread() {
    if (!handle.thread)
        return;
    // With the token taken, the worker is either waiting for `go` or has retired, so the plain
    // `quit` can be written. The token is not given back, and no further run can begin.
    runToken.wait(Semaphore::kForever);
    quit = true;
    go.post();
    joinThread();
}

void ProcessThread::joinThread() {
    Platform::joinThread(handle.thread.get());
    handle = {};
}

void ProcessThread::waitForRunToken() {
    const ScopedCount token(runToken);
}

void ProcessThread::addStateCallback(ThreadState state, StateCallback stateCallback) {
    const ScopedCount token(runToken);
    stateCallbacks[state].push_back(std::move(stateCallback));
}

bool ProcessThread::trigger() {
    ScopedCount token(runToken);
    // `ready` is tested under the token, because the run just waited for may have been the
    // worker's last.
    if (!ready)
        return false;
    setState(ThreadState::triggered);
    // Must come after `setState`, so that a state callback that throws still gives the token back,
    // and before `go.post`, since the worker owns the token from there on. Without it the token
    // would be posted twice for one run.
    token.handOver();
    go.post();
    return true;
}

bool ProcessThread::waitForState(ThreadState state, uint32_t timeoutMs) {
    Semaphore& semaphore = semaphoreOf(state);
    // A `timeoutMs` above 2147483647 turns negative in the cast, which the semaphore takes as no
    // limit.
    if (semaphore.wait(static_cast<int32_t>(timeoutMs)) != Semaphore::kTaken)
        return false;
    // The count is only borrowed: other waiters need it too, and `setState` must find it when it
    // leaves this state.
    semaphore.post();
    return true;
}

// The worker's side

uint32_t ProcessThread::threadEntry(void* self) {
    const auto guarded = [](void* thread) {
        return static_cast<uint32_t>(static_cast<ProcessThread*>(thread)->threadMain());
    };
    return Platform::callWithExceptionFilter(guarded, exceptionFilter, self);
}

Platform::FilterDecision ProcessThread::exceptionFilter(void* information, void* self) {
    auto& thread = *static_cast<ProcessThread*>(self);
    // A host may end just this thread and live on; its owner must then not wait for the run to end.
    thread.retire();
    if (thread.handle.hook)
        thread.handle.hook(information);
    return Platform::FilterDecision::continueSearch;
}

int64_t ProcessThread::threadMain() {
    // After a failed `preRun`, `postRun` is not called.
    if (!runPreRun()) {
        retire();
        return preRunStatus;
    }
    for (;;) {
        // Ends `preRun` or the previous run for everyone waiting, and only then may the next
        // `trigger` proceed.
        runToken.post();
        go.wait(Semaphore::kForever);
        if (quit)
            break;
        if (!runCallback()) {
            // The loop will not come round to post this run's token, so it is given back here.
            retire();
            break;
        }
    }
    initializer.postRun(initializer.context);
    return lastResult;
}

/// True when the thread is fit to run.
bool ProcessThread::runPreRun() {
    try {
        preRunStatus = initializer.preRun(initializer.context);
    } catch (const std::exception& exception) {
        // `preRunStatus` keeps its initial -1 here, so the thread counts as unfit.
        preRunExceptionText = exception.what();
    }
    return preRunStatus == 0;
}

/// True when the thread is to take further runs.
bool ProcessThread::runCallback() {
    // This stands outside the `try`: exceptions from state callbacks do not go to
    // `err.handleException`.
    setState(ThreadState::running);
    try {
        lastResult = callback();
    } catch (const std::exception& exception) {
        lastResult = err.handleException(exception);
        // The state returns to `idle` before the exception is passed on, because a throw from here
        // leaves `threadMain` without reaching its `retire` or `postRun`.
        finishRun();
        if (lastResult == ExceptionHandler::kPassOn)
            throw CarriedException(exception.what());
        return lastResult == ExceptionHandler::kCarryOn;
    }
    finishRun();
    return true;
}

void ProcessThread::finishRun() {
    setState(ThreadState::finished);
    setState(ThreadState::idle);
}

/// Gives the run token back for the last time.
void ProcessThread::retire() {
    // The exchange lets only the first call post, as both `threadMain` and `exceptionFilter` may
    // get here; a second token would admit two owners. Clearing `ready` first makes the next
    // `trigger` answer false.
    if (ready.exchange(false))
        runToken.post();
}

// Both sides

void ProcessThread::setState(ThreadState next) {
    // The loop's `stop` may already have set `finished`; the worker's own call then changes
    // nothing and the callbacks do not run twice.
    if (next == currentState)
        return;
    // The callbacks come first, so that one that throws leaves the state as it was.
    if (const auto found = stateCallbacks.find(next); found != stateCallbacks.end())
        for (const StateCallback& stateCallback : found->second)
            stateCallback(lastResult);

    // From `idle` to `triggered`, the count of `idle` goes from 1 to 0 and then that of
    // `triggered` from 0 to 1. The wait is short, lasting only while a waiter has the count
    // borrowed.
    semaphoreOf(std::exchange(currentState, next)).wait(Semaphore::kForever);
    semaphoreOf(next).post();
}

Semaphore& ProcessThread::semaphoreOf(ThreadState state) {
    return stateSemaphores.at(static_cast<size_t>(state));
}

} // namespace Kestrova::Thread
