// A thread for ordinary work; audio runs on the workers of `Kestrova::Thread`. Derive from `FThread` and
// implement `run`. Nothing here is guarded: the owner starts, configures and joins it from one thread.
#pragma once

#include "base/text/string.h"
#include "platform/exception_filter.h"
#include "platform/thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace Kestrova::Base::Thread {

class FThreadBase;

/// Is told of every thread object, from inside the constructor and the destructor of its base.
class IThreadRegistry {
public:
    virtual void registerThread(FThreadBase* thread) = 0;
    virtual void unregisterThread(FThreadBase* thread) = 0;

protected:
    ~IThreadRegistry() = default;
};

enum class AffinityMode : int64_t {
    restore, ///< The saved processors, and the saved one preferred.
    only,    ///< One processor alone.
    prefer,  ///< The saved mask, but in the group of one processor, which is preferred.
};

struct AffinityRequest {
    AffinityMode mode = AffinityMode::restore;
    int64_t processor = -1; ///< Counted over all groups: 64 times the group plus the number within it.
};

class FThreadBase {
public:
    static constexpr uint32_t kForever = Platform::kJoinWithoutLimit;
    static constexpr uint32_t kStartFailed = 0xFFFFFFFF;

    /// `name` is copied. `waitForFinish` asks `join` to wait until the thread has finished altogether,
    /// which it does in any case.
    FThreadBase(const char* name, bool waitForFinish);
    /// Does not stop the thread: join it first if `run` uses the object.
    virtual ~FThreadBase();

    /// Answers how often the new thread was suspended, which is 1, or `kStartFailed`.
    virtual uint32_t start() = 0;
    /// Does nothing. A class whose `run` can be asked to return may override it.
    virtual void stop() {}
    /// The thread's work. Answers its exit code.
    virtual uint32_t run() = 0;

    /// True when the thread has ended within the time, or was never started.
    bool join(uint32_t timeoutMs);
    /// The last resort: ends the thread by force, with whatever it holds still held, and waits up to 2 s
    /// for its end. True when it has ended, or was never started. Otherwise it runs on, and `join` answers
    /// false until it ends by itself: on Linux a thread ends only at a cancellation point of the system,
    /// which no lock, semaphore or event of this library is (see `Platform::terminateThread`).
    bool kill();

    bool isCurrentThread() const;
    const char* getName() const { return name.text8(); }

    /// Remembers where the thread may run now, for the modes `restore` and `prefer`.
    void saveAffinity();
    /// Chooses what `applyAffinity` does.
    void requestAffinity(const AffinityRequest& request) { requestedAffinity = request; }
    /// Carries that request out, saving first unless an earlier one is still in force. False without a
    /// thread, for an unknown mode or processor, and when the system refuses any of it.
    bool applyAffinity();
    /// Carries `request` out without saving or remembering anything. Answers 0 or the system's error code.
    uint32_t setAffinity(const AffinityRequest& request);

    /// `registry` is borrowed, and may be null.
    static void setRegistry(IThreadRegistry* registry);

    /// Decides, on the thread itself, about an exception that leaves `run`; `Platform::ExceptionFilter`
    /// says what it is given. It has no lock: replace it only while no thread runs.
    static inline std::function<Platform::FilterDecision(void* information)> exceptionFilter = [](void*) {
        return Platform::FilterDecision::continueSearch;
    };

protected:
    /// `started` lasts until `join` or `kill` has seen the end: the thread itself touches the object no
    /// more once `run` has returned. A thread that `kill` could not end stays `started`.
    enum class State { started = 1, notRunning = 2 };

    State state = State::notRunning;
    Platform::OwnedThread handle;
    uint32_t threadId = 0;

private:
    static constexpr int64_t kNoProcessor = -1;

    struct Placement {
        Platform::GroupAffinity affinity;
        Platform::ProcessorNumber idealProcessor;
    };

    std::optional<Placement> placementFor(const AffinityRequest& request) const;

    static inline std::atomic<IThreadRegistry*> registry = nullptr; ///< Any thread writes it.

    FString name;
    AffinityRequest requestedAffinity;
    int64_t appliedProcessor = kNoProcessor;
    Placement saved{{.mask = ~uint64_t{0}}, {}};
};

/// Calls `run` with COM initialised and under `exceptionFilter`, and afterwards releases what the thread
/// has left in any `FThreadLocalSlot`.
class FThread : public FThreadBase {
public:
    static constexpr int32_t kDefaultPriority = 2;

    using FThreadBase::FThreadBase;

    uint32_t start() override;

    /// `index` runs from 0, idle, to 5, time critical; what lies between depends on the process's priority
    /// class. Before `start` it is only remembered. False for any other index, and when the system refuses.
    virtual bool setPriority(int32_t index);

    /// Suspends the calling thread.
    static void sleep(uint32_t milliseconds);

private:
    static uint32_t threadEntry(void* thread);

    int32_t priorityIndex = kDefaultPriority;
};

} // namespace Kestrova::Base::Thread
