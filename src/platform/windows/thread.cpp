/*
 * Wraps the system's calls for threads, scheduling and affinity, and turns their failures into
 * error codes, with 0 for success. A thread starts out in createSuspendedThread, which gives the
 * caller an owning handle, and runs only once resumeThread is called; joinThread waits for its
 * end. A SystemThread pointer is a system handle under another type and points to no object.
 * processMayRunOn combines the affinity getters into one answer.
 */
#include "platform/thread.h"

#include "platform/windows/kernel_export.h"

#include <bit>

#include <windows.h>

#include <avrt.h>

namespace Kestrova::Platform {
namespace {

// joinThread hands its timeout to the system unchanged, so the two constants have to agree.
static_assert(kJoinWithoutLimit == INFINITE);

/// Never 0 for a failure, even where the system names no reason.
int32_t errorUnless(bool succeeded) {
    if (succeeded)
        return 0;
    // The last error belongs to the thread and any later system call may overwrite it, so callers
    // come here directly after the call they judge.
    const DWORD error = GetLastError();
    return static_cast<int32_t>(error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
}

} // namespace

void ThreadCloser::operator()(SystemThread* thread) const {
    // This gives up the handle only; the thread itself runs on.
    CloseHandle(thread);
}

int32_t createSuspendedThread(ThreadProcedure procedure, void* argument, OwnedThread& thread) {
    // The two procedure types differ only in how they spell "unsigned, 32 bits".
    const auto routine = std::bit_cast<LPTHREAD_START_ROUTINE>(procedure);
    const HANDLE handle = CreateThread(nullptr, 0, routine, argument, CREATE_SUSPENDED, nullptr);
    // The error is read before the reset below, which may close a handle that the caller still
    // held and so change the last error.
    const int32_t error = errorUnless(handle != nullptr);
    thread.reset(static_cast<SystemThread*>(handle));
    return error;
}

int32_t resumeThread(SystemThread* thread, uint32_t* previousSuspendCount) {
    // ResumeThread answers the suspend count from before the call, or this value when it fails. A
    // new thread gives 1, and runs from then on.
    constexpr DWORD kFailed = 0xFFFFFFFF;
    const DWORD count = ResumeThread(thread);
    if (count != kFailed && previousSuspendCount)
        *previousSuspendCount = count;
    return errorUnless(count != kFailed);
}

bool joinThread(SystemThread* thread, uint32_t timeoutMs) {
    // A timeout and a failed wait both answer false.
    return WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0;
}

void terminateThread(SystemThread* thread) {
    // The thread ends where it stands, with exit code 0: no destructor on its stack runs, and
    // locks it holds stay held.
    TerminateThread(thread, 0);
}

void refuseTermination() {}

SystemThread* currentThread() {
    // This is a pseudo-handle that means whichever thread uses it. Passed to another thread, it
    // would stand for that one.
    return static_cast<SystemThread*>(GetCurrentThread());
}

OwnedThread openThread(uint32_t id) {
    // The handle has the right to change the thread's settings, such as its priority, but not to
    // wait for it or terminate it. If the system refuses, the result is empty.
    return OwnedThread(static_cast<SystemThread*>(OpenThread(THREAD_SET_INFORMATION, FALSE, id)));
}

uint16_t initialX87Control() {
    return 0x027F;
}

uint32_t currentThreadId() {
    return GetCurrentThreadId();
}

uint32_t getThreadId(SystemThread* thread) {
    return GetThreadId(thread);
}

int32_t setThreadDescription(SystemThread* thread, const char16_t* description) {
    const auto setDescription = findKernelExport<HRESULT(HANDLE, const char16_t*)>("SetThreadDescription");
    // Errors come in two kinds: a positive system code when the function is absent, and a negative
    // HRESULT when the call itself fails.
    if (!setDescription)
        return ERROR_CALL_NOT_IMPLEMENTED;
    const HRESULT result = setDescription(thread, description);
    return FAILED(result) ? result : 0;
}

int32_t setThreadPriority(SystemThread* thread, int32_t level) {
    return errorUnless(SetThreadPriority(thread, level));
}

int32_t getThreadPriority(SystemThread* thread, int32_t& level) {
    // The level is written on failure too, and then holds THREAD_PRIORITY_ERROR_RETURN.
    level = GetThreadPriority(thread);
    return errorUnless(level != THREAD_PRIORITY_ERROR_RETURN);
}

int32_t registerMmcssTask(const char* task, MmcssRegistration*& registration) {
    // Index 0 asks the system for a new task group.
    DWORD taskIndex = 0;
    registration = static_cast<MmcssRegistration*>(AvSetMmThreadCharacteristicsA(task, &taskIndex));
    return errorUnless(registration != nullptr);
}

int32_t setMmcssPriority(MmcssRegistration* registration, int32_t priority) {
    return errorUnless(AvSetMmThreadPriority(registration, static_cast<AVRT_PRIORITY>(priority)));
}

int32_t revertMmcssTask(MmcssRegistration* registration) {
    return errorUnless(AvRevertMmThreadCharacteristics(registration));
}

int32_t setThreadGroupAffinity(SystemThread* thread, const GroupAffinity& affinity, GroupAffinity* previous) {
    const GROUP_AFFINITY wanted{.Mask = affinity.mask, .Group = affinity.group, .Reserved = {}};
    GROUP_AFFINITY former{};
    // The former affinity goes to a local first, so a failed call leaves the caller's value as it
    // was.
    const int32_t error = errorUnless(SetThreadGroupAffinity(thread, &wanted, &former));
    if (error == 0 && previous)
        *previous = {former.Group, former.Mask};
    return error;
}

int32_t getThreadGroupAffinity(SystemThread* thread, GroupAffinity& affinity) {
    GROUP_AFFINITY current{};
    const int32_t error = errorUnless(GetThreadGroupAffinity(thread, &current));
    if (error == 0)
        affinity = {current.Group, current.Mask};
    return error;
}

int32_t setThreadIdealProcessor(SystemThread* thread, ProcessorNumber processor, ProcessorNumber* previous) {
    PROCESSOR_NUMBER wanted{.Group = processor.group, .Number = processor.number, .Reserved = 0};
    PROCESSOR_NUMBER former{};
    const int32_t error = errorUnless(SetThreadIdealProcessorEx(thread, &wanted, &former));
    if (error == 0 && previous)
        *previous = {former.Group, former.Number};
    return error;
}

int32_t getThreadIdealProcessor(SystemThread* thread, ProcessorNumber& processor) {
    PROCESSOR_NUMBER current{};
    const int32_t error = errorUnless(GetThreadIdealProcessorEx(thread, &current));
    if (error == 0)
        processor = {current.Group, current.Number};
    return error;
}

SystemProcess* currentProcess() {
    return static_cast<SystemProcess*>(GetCurrentProcess());
}

int32_t getProcessAffinityMasks(SystemProcess* process, ProcessAffinity& affinity) {
    return errorUnless(GetProcessAffinityMask(process, &affinity.processMask, &affinity.systemMask));
}

bool processMayRunOn(ProcessorNumber processor) {
    ProcessAffinity process;
    GroupAffinity own;
    // The number is checked first, as it serves as a shift count below. A query that fails counts
    // as a no.
    if (processor.number >= kProcessorsPerGroup || getProcessAffinityMasks(currentProcess(), process) != 0 ||
        getThreadGroupAffinity(currentThread(), own) != 0)
        return false;
    // A process with threads in several groups may get 0 for both masks; that says nothing about
    // one processor, so it goes on to the last test, where the masks are equal. Otherwise the
    // processor's bit decides: with mask 1010 in binary, number 3 shifts it to 1 and may run,
    // while number 2 shifts it to 10, whose lowest bit is 0.
    if (processor.group == own.group && process.processMask != 0)
        return (process.processMask >> processor.number & 1) != 0;

    // The masks say nothing of this group; it is open to a process that nobody has confined.
    return process.processMask == process.systemMask &&
           processor.number < GetActiveProcessorCount(processor.group);
}

} // namespace Kestrova::Platform
