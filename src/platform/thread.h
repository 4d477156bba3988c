// System threads, their priority and the processors they run on. Any thread may call these.
// Unless it says otherwise, a function that answers int32_t answers 0 or the system's error code.
#pragma once

#include "platform/processors.h"

#include <cstdint>
#include <memory>

namespace Kestrova::Platform {

/// What the handle of a thread, of a process and of an MMCSS registration point to.
struct SystemThread;
struct SystemProcess;
struct MmcssRegistration;

// Life

/// Closing a handle neither stops its thread nor waits for it.
struct ThreadCloser {
    void operator()(SystemThread* thread) const;
};
using OwnedThread = std::unique_ptr<SystemThread, ThreadCloser>;

/// Answers the thread's exit code.
using ThreadProcedure = uint32_t (*)(void* argument);

/// Makes a thread with the default stack. It runs nothing until it is resumed.
int32_t createSuspendedThread(ThreadProcedure procedure, void* argument, OwnedThread& thread);
/// `previousSuspendCount`, when given, receives 1 for a thread that was suspended and otherwise 0.
int32_t resumeThread(SystemThread* thread, uint32_t* previousSuspendCount = nullptr);

inline constexpr uint32_t kJoinWithoutLimit = 0xFFFFFFFF;
/// Waits for a created thread to end; true when it has. One caller at a time.
bool joinThread(SystemThread* thread, uint32_t timeoutMs = kJoinWithoutLimit);

/// Ends a created thread by force, without waiting for it. Safe only for one that was never resumed.
///
/// Windows ends a running thread wherever it is, a moment later, with all that it holds still held. Linux
/// can end one only at a cancellation point of the system (a sleep, a wait for a condition variable, most
/// calls that read or write a file), and unwinds its stack there. No wait of this layer is such a point:
/// a thread in a lock, semaphore or event of ours, in a tight loop or in a wait of its own runs on until it
/// reaches one, if ever. So only `joinThread` tells that the thread has ended, and until it does, what the
/// thread uses must stay.
void terminateThread(SystemThread* thread);
/// From now on no `terminateThread` ends the calling thread. On Linux a request that could not be carried
/// out at once stays pending, and is carried out at the thread's next cancellation point, wherever that
/// lies: within a destructor the unwinding cannot pass, and ends the process. Windows has nothing pending.
void refuseTermination();

/// Stands for the calling thread. Not to be closed or handed to another thread.
SystemThread* currentThread();
/// A handle through which a thread of this process can be given a priority; null on failure.
OwnedThread openThread(uint32_t id);
/// The system's id of a created thread or of `currentThread()`.
uint32_t getThreadId(SystemThread* thread);
/// Never 0. It neither waits nor allocates, on whichever thread.
uint32_t currentThreadId();

/// The name that debuggers show. Linux keeps the first 15 characters, in ASCII.
int32_t setThreadDescription(SystemThread* thread, const char16_t* description);

/// The x87 control word that the system gives a thread it starts afresh: round to nearest and every
/// exception masked, at the precision of a `double` on Windows (0x027F) and of a `long double` on Linux
/// (0x037F). A thread of Linux begins with its creator's word instead.
uint16_t initialX87Control();

// Priority

/// Levels run from -15 (idle) through 0 (normal) to 15 (time critical). Linux remembers the level and
/// comes as close to it as the user's rights allow; a refusal is no failure there.
int32_t setThreadPriority(SystemThread* thread, int32_t level);
int32_t getThreadPriority(SystemThread* thread, int32_t& level);

/// Makes the calling thread a member of a task of the multimedia class scheduler; `registration` is
/// null on failure. Linux has no such scheduler: there these three succeed and do nothing.
int32_t registerMmcssTask(const char* task, MmcssRegistration*& registration);
int32_t setMmcssPriority(MmcssRegistration* registration, int32_t priority);
/// To be called on the thread that registered.
int32_t revertMmcssTask(MmcssRegistration* registration);

// Affinity

/// A set of logical processors of one processor group.
struct GroupAffinity {
    uint16_t group = 0;
    uint64_t mask = 0;

    bool operator==(const GroupAffinity&) const = default;
};

/// One logical processor. Aligned as the word it fits in, so that an atomic one needs no lock with any
/// compiler.
struct alignas(uint32_t) ProcessorNumber {
    uint16_t group = 0;
    uint8_t number = 0;

    bool operator==(const ProcessorNumber&) const = default;
};

/// The processors of its group that a process may use, and those that the system has there.
/// Windows reports both as 0 for a process that has threads in several groups.
struct ProcessAffinity {
    uint64_t processMask = 0;
    uint64_t systemMask = 0;
};

/// `previous`, when given, is written on success only.
int32_t setThreadGroupAffinity(SystemThread* thread, const GroupAffinity& affinity,
                               GroupAffinity* previous = nullptr);
int32_t getThreadGroupAffinity(SystemThread* thread, GroupAffinity& affinity);

/// The processor that the scheduler should prefer. Linux only remembers it.
int32_t setThreadIdealProcessor(SystemThread* thread, ProcessorNumber processor,
                                ProcessorNumber* previous = nullptr);
int32_t getThreadIdealProcessor(SystemThread* thread, ProcessorNumber& processor);

/// On Linux the affinity of the process is that of its first thread.
SystemProcess* currentProcess();
int32_t getProcessAffinityMasks(SystemProcess* process, ProcessAffinity& affinity);

/// Whether a thread of this process can be bound to that processor.
bool processMayRunOn(ProcessorNumber processor);

} // namespace Kestrova::Platform
