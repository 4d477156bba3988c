#include "platform/thread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <mutex>
#include <string>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Kestrova::Platform {
namespace {

/// What a created thread shares with its handle. The thread waits here until it is resumed.
struct Launch {
    enum class Stage { starting, suspended, resumed, abandoned };

    /// Moves on to `to` and answers true when the stage is `from`.
    bool advance(Stage from, Stage to) {
        const std::lock_guard guard(mutex);
        if (stage != from)
            return false;
        stage = to;
        changed.notify_all();
        return true;
    }

    Stage waitWhile(Stage current) {
        std::unique_lock guard(mutex);
        changed.wait(guard, [&] { return stage != current; });
        return stage;
    }

    ThreadProcedure procedure = nullptr;
    void* argument = nullptr;
    pthread_t thread{};
    bool joined = false; ///< Written by the handle's owner.

    std::mutex mutex;
    std::condition_variable changed;
    Stage stage = Stage::starting; ///< Behind `mutex`.
};

} // namespace

struct SystemThread {
    pid_t id = 0;                ///< 0 stands for the calling thread.
    Launch* launch = nullptr;    ///< Owned; null unless the thread was created here.
    std::atomic<int> owners = 1; ///< The handle, and a created thread while it lives.
    std::atomic<int32_t> priority = 0;
    std::atomic<ProcessorNumber> idealProcessor;
};

struct SystemProcess {};
struct MmcssRegistration {};

namespace {

using Stage = Launch::Stage;

constexpr int32_t kTimeCriticalLevel = 15;

// Neither has a destructor, which would keep the library from being unloaded.
thread_local SystemThread* createdSelf = nullptr;
thread_local SystemThread foreignSelf;

int32_t errorUnless(bool succeeded) {
    return succeeded ? 0 : errno;
}

void release(SystemThread* thread) {
    if (--thread->owners == 0) {
        delete thread->launch;
        delete thread;
    }
}

void* threadStart(void* record) {
    const auto leave = [](SystemThread* thread) {
        createdSelf = nullptr;
        release(thread);
    };
    const std::unique_ptr<SystemThread, decltype(leave)> self(static_cast<SystemThread*>(record));
    createdSelf = self.get();
    self->id = gettid();

    Launch& launch = *self->launch;
    launch.advance(Stage::starting, Stage::suspended);
    if (launch.waitWhile(Stage::suspended) == Stage::resumed)
        launch.procedure(launch.argument);
    return nullptr;
}

/// The id of a thread that has ended may by now be that of another process, which must be left alone.
bool isAlive(SystemThread* thread) {
    return thread == currentThread() || tgkill(getpid(), thread->id, 0) == 0;
}

/// The lowest real-time priority is above all ordinary work and below the kernel's own; taking turns
/// keeps one such thread from shutting out another.
bool makeRealTime(pid_t id) {
    const sched_param parameters{.sched_priority = sched_get_priority_min(SCHED_RR)};
    return sched_setscheduler(id, SCHED_RR | SCHED_RESET_ON_FORK, &parameters) == 0;
}

void makeTimeShared(pid_t id, int32_t level) {
    const sched_param parameters{};
    sched_setscheduler(id, SCHED_OTHER | SCHED_RESET_ON_FORK, &parameters);

    constexpr int kNicenessPerLevel = -5;
    int niceness = std::clamp(level * kNicenessPerLevel, PRIO_MIN, PRIO_MAX - 1);
    while (setpriority(PRIO_PROCESS, static_cast<id_t>(id), niceness) != 0 && niceness < 0)
        ++niceness;
}

/// A set of processors, seen as groups of 64.
class ProcessorSet {
public:
    ProcessorSet() = default;

    explicit ProcessorSet(const GroupAffinity& affinity) {
        for (uint32_t number = 0; number < kProcessorsPerGroup; ++number)
            if (affinity.mask >> number & 1)
                CPU_SET(affinity.group * kProcessorsPerGroup + number, &set);
    }

    bool readFrom(pid_t id) { return sched_getaffinity(id, sizeof set, &set) == 0; }
    bool applyTo(pid_t id) const { return sched_setaffinity(id, sizeof set, &set) == 0; }

    uint64_t mask(uint16_t group) const {
        uint64_t bits = 0;
        for (uint32_t number = 0; number < kProcessorsPerGroup; ++number)
            if (CPU_ISSET(group * kProcessorsPerGroup + number, &set))
                bits |= uint64_t{1} << number;
        return bits;
    }

    /// The members of the first group that has any.
    GroupAffinity firstGroup() const {
        for (uint16_t group = 0; group < CPU_SETSIZE / kProcessorsPerGroup; ++group)
            if (const uint64_t bits = mask(group))
                return {group, bits};
        return {};
    }

private:
    cpu_set_t set{};
};

uint64_t processMask(uint16_t group) {
    ProcessorSet allowed;
    return allowed.readFrom(getpid()) ? allowed.mask(group) : 0;
}

uint64_t systemMask(uint16_t group) {
    const long count = sysconf(_SC_NPROCESSORS_CONF) - long{group} * kProcessorsPerGroup;
    return count >= kProcessorsPerGroup ? ~uint64_t{0} : (uint64_t{1} << std::max(count, 0L)) - 1;
}

} // namespace

void ThreadCloser::operator()(SystemThread* thread) const {
    if (Launch* launch = thread->launch; launch && !launch->joined) {
        launch->advance(Stage::suspended, Stage::abandoned);
        pthread_detach(launch->thread);
    }
    release(thread);
}

int32_t createSuspendedThread(ThreadProcedure procedure, void* argument, OwnedThread& thread) {
    thread.reset();
    auto launch = std::make_unique<Launch>();
    launch->procedure = procedure;
    launch->argument = argument;
    auto record = std::make_unique<SystemThread>();
    record->launch = launch.get();
    record->owners = 2;

    if (const int error = pthread_create(&launch->thread, nullptr, threadStart, record.get()))
        return error;
    launch.release()->waitWhile(Stage::starting);
    thread.reset(record.release());
    return 0;
}

int32_t resumeThread(SystemThread* thread, uint32_t* previousSuspendCount) {
    if (!thread || !thread->launch)
        return EINVAL;
    const bool wasSuspended = thread->launch->advance(Stage::suspended, Stage::resumed);
    if (previousSuspendCount)
        *previousSuspendCount = wasSuspended ? 1 : 0;
    return 0;
}

bool joinThread(SystemThread* thread, uint32_t timeoutMs) {
    using namespace std::chrono;
    Launch& launch = *thread->launch;
    if (launch.joined)
        return true;
    if (timeoutMs == kJoinWithoutLimit)
        return launch.joined = pthread_join(launch.thread, nullptr) == 0;

    const nanoseconds end = system_clock::now().time_since_epoch() + milliseconds(timeoutMs);
    const timespec deadline{.tv_sec = end / 1s, .tv_nsec = (end % 1s).count()};
    return launch.joined = pthread_timedjoin_np(launch.thread, nullptr, &deadline) == 0;
}

void terminateThread(SystemThread* thread) {
    Launch& launch = *thread->launch;
    if (!launch.joined && !launch.advance(Stage::suspended, Stage::abandoned))
        pthread_cancel(launch.thread);
}

void refuseTermination() {
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
}

SystemThread* currentThread() {
    return createdSelf ? createdSelf : &foreignSelf;
}

OwnedThread openThread(uint32_t id) {
    OwnedThread thread(new SystemThread);
    thread->id = static_cast<pid_t>(id);
    return isAlive(thread.get()) ? std::move(thread) : nullptr;
}

uint16_t initialX87Control() {
    return 0x037F;
}

uint32_t currentThreadId() {
    // The system call costs about 0.5 to 0.7 µs, some 7 % of a block of two inputs and two outputs, and an
    // audio thread asks on every buffer switch. Static storage of the initial-exec kind is set aside for
    // every thread when the library is loaded, so keeping the id there allocates nothing.
    [[gnu::tls_model("initial-exec")]] static thread_local uint32_t id = 0;
    if (id == 0)
        id = static_cast<uint32_t>(gettid());
    return id;
}

uint32_t getThreadId(SystemThread* thread) {
    return static_cast<uint32_t>(thread->id != 0 ? thread->id : gettid());
}

int32_t setThreadDescription(SystemThread* thread, const char16_t* description) {
    std::ofstream name("/proc/self/task/" + std::to_string(getThreadId(thread)) + "/comm");
    for (const char16_t unit : std::u16string_view(description))
        name.put(unit < 0x80 ? static_cast<char>(unit) : '?');
    return name.flush() ? 0 : EIO;
}

int32_t setThreadPriority(SystemThread* thread, int32_t level) {
    if (level < -kTimeCriticalLevel || level > kTimeCriticalLevel)
        return EINVAL;
    thread->priority = level;
    if (isAlive(thread) && !(level == kTimeCriticalLevel && makeRealTime(thread->id)))
        makeTimeShared(thread->id, level);
    return 0;
}

int32_t getThreadPriority(SystemThread* thread, int32_t& level) {
    level = thread->priority;
    return 0;
}

int32_t registerMmcssTask(const char*, MmcssRegistration*& registration) {
    static MmcssRegistration everyThread;
    registration = &everyThread;
    return 0;
}

int32_t setMmcssPriority(MmcssRegistration*, int32_t) {
    return 0;
}

int32_t revertMmcssTask(MmcssRegistration*) {
    return 0;
}

int32_t setThreadGroupAffinity(SystemThread* thread, const GroupAffinity& affinity, GroupAffinity* previous) {
    GroupAffinity former;
    if (const int32_t error = getThreadGroupAffinity(thread, former))
        return error;

    // Linux would let a thread leave the processors of its process; Windows does not.
    const bool isProcess = getThreadId(thread) == static_cast<uint32_t>(getpid());
    const uint64_t mask = isProcess ? affinity.mask : affinity.mask & processMask(affinity.group);
    const int32_t error = errorUnless(ProcessorSet({affinity.group, mask}).applyTo(thread->id));
    if (error == 0 && previous)
        *previous = former;
    return error;
}

int32_t getThreadGroupAffinity(SystemThread* thread, GroupAffinity& affinity) {
    ProcessorSet current;
    const int32_t error = errorUnless(isAlive(thread) && current.readFrom(thread->id));
    if (error == 0)
        affinity = current.firstGroup();
    return error;
}

int32_t setThreadIdealProcessor(SystemThread* thread, ProcessorNumber processor, ProcessorNumber* previous) {
    if (processor.number >= kProcessorsPerGroup || (systemMask(processor.group) >> processor.number & 1) == 0)
        return EINVAL;
    const ProcessorNumber former = thread->idealProcessor.exchange(processor);
    if (previous)
        *previous = former;
    return 0;
}

int32_t getThreadIdealProcessor(SystemThread* thread, ProcessorNumber& processor) {
    processor = thread->idealProcessor;
    return 0;
}

SystemProcess* currentProcess() {
    static SystemProcess process;
    return &process;
}

int32_t getProcessAffinityMasks(SystemProcess*, ProcessAffinity& affinity) {
    ProcessorSet allowed;
    if (!allowed.readFrom(getpid()))
        return errno;
    const auto [group, mask] = allowed.firstGroup();
    affinity = {mask, systemMask(group)};
    return 0;
}

bool processMayRunOn(ProcessorNumber processor) {
    return processor.number < kProcessorsPerGroup &&
           (processMask(processor.group) >> processor.number & 1) != 0;
}

} // namespace Kestrova::Platform
