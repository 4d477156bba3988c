/*
 * Starts, ends and places a system thread that executes `run`. `start` creates it suspended,
 * completes the object's fields and only then lets it go; `threadEntry` surrounds `run` with the
 * set-up and clean-up that belong to the thread itself. `state` tells `join` and `kill` whether
 * there is an end to wait for. Affinity is requested first and applied later, against a saved
 * placement that `restore` returns to.
 */
#include "base/thread/thread.h"

#include "base/thread/thread_local_slot.h"
#include "platform/clock.h"
#include "platform/com.h"
#include "platform/process.h"

#include <iterator>

namespace Kestrova::Base::Thread {
namespace {

using Platform::kProcessorsPerGroup;

// The system's codes for requests that are refused before they reach it.
constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kInvalidParameter = 87;

/// The system's level for each priority index.
constexpr struct {
    int32_t inNormalClass, inOtherClasses;
} kPriorityLevels[] = {{-15, -15}, {-1, -2}, {0, -1}, {1, 0}, {2, 1}, {15, 15}};

} // namespace

FThreadBase::FThreadBase(const char* name, bool) : name(name) {
    // Read once, so the test and the call see the same pointer even if another thread replaces it.
    // The derived part of the object is not yet built here.
    if (IThreadRegistry* const current = registry)
        current->registerThread(this);
}

FThreadBase::~FThreadBase() {
    if (IThreadRegistry* const current = registry)
        current->unregisterThread(this);
}

void FThreadBase::setRegistry(IThreadRegistry* newRegistry) {
    registry = newRegistry;
}

bool FThreadBase::join(uint32_t timeoutMs) {
    // After a time-out the state stays `started`, so `join` can be called again.
    if (state == State::started && !Platform::joinThread(handle.get(), timeoutMs))
        return false;
    state = State::notRunning;
    return true;
}

bool FThreadBase::kill() {
    // The system ends a thread a moment after it is asked to, and the caller is about to free what it uses.
    constexpr uint32_t kTimeToEndMs = 2000;
    if (state == State::started) {
        Platform::terminateThread(handle.get());
        if (!Platform::joinThread(handle.get(), kTimeToEndMs))
            return false;
    }
    state = State::notRunning;
    // Reached only once the thread has ended; after a failed wait the handle is kept for a later
    // `join`.
    handle.reset();
    return true;
}

bool FThreadBase::isCurrentThread() const {
    return Platform::currentThreadId() == threadId;
}

void FThreadBase::saveAffinity() {
    if (!handle)
        return;
    Platform::getThreadGroupAffinity(handle.get(), saved.affinity);
    Platform::getThreadIdealProcessor(handle.get(), saved.idealProcessor);
}

bool FThreadBase::applyAffinity() {
    // With `only` 3 and then `only` 5, the second call must not save processor 3 as the place to
    // return to. A `restore` sets `kNoProcessor` again, so the request after it saves afresh.
    if (appliedProcessor == kNoProcessor)
        saveAffinity();
    const auto placement = placementFor(requestedAffinity);
    if (!handle || !placement || Platform::setThreadGroupAffinity(handle.get(), placement->affinity) != 0)
        return false;

    // The thread has moved, whatever follows: the next call must not save this as where it came from.
    const auto& [mode, processor] = requestedAffinity;
    appliedProcessor = mode == AffinityMode::restore ? kNoProcessor : processor;
    return Platform::setThreadIdealProcessor(handle.get(), placement->idealProcessor) == 0;
}

uint32_t FThreadBase::setAffinity(const AffinityRequest& request) {
    const auto placement = placementFor(request);
    if (!placement)
        return kInvalidParameter;
    if (!handle)
        return kInvalidHandle;
    if (const int32_t error = Platform::setThreadGroupAffinity(handle.get(), placement->affinity))
        return error;
    return Platform::setThreadIdealProcessor(handle.get(), placement->idealProcessor);
}

std::optional<FThreadBase::Placement> FThreadBase::placementFor(const AffinityRequest& request) const {
    if (request.mode == AffinityMode::restore)
        return saved;
    // Tested before the casts below, which would cut a larger group number down to a wrong one.
    if (request.processor < 0 || request.processor / kProcessorsPerGroup > UINT16_MAX)
        return std::nullopt;

    // With 64 to a group, processor 70 is number 6 in group 1, and `only` gives it the mask 0x40.
    const auto group = static_cast<uint16_t>(request.processor / kProcessorsPerGroup);
    const auto number = static_cast<uint8_t>(request.processor % kProcessorsPerGroup);
    switch (request.mode) {
    case AffinityMode::only: return Placement{{group, uint64_t{1} << number}, {group, number}};
    case AffinityMode::prefer: return Placement{{group, saved.affinity.mask}, {group, number}};
    default: return std::nullopt;
    }
}

uint32_t FThread::start() {
    // If creation fails, the state stays like this and `join` answers true at once.
    state = State::notRunning;
    if (Platform::createSuspendedThread(threadEntry, this, handle) != 0)
        return kStartFailed;
    state = State::started;
    // Set while the thread is still suspended, so `run` can rely on `isCurrentThread` from its
    // first line.
    threadId = Platform::getThreadId(handle.get());
    setPriority(priorityIndex);

    // Remains the answer if the resume fails to write a count.
    uint32_t previousSuspendCount = kStartFailed;
    Platform::resumeThread(handle.get(), &previousSuspendCount);
    return previousSuspendCount;
}

bool FThread::setPriority(int32_t index) {
    if (index < 0 || index >= std::ssize(kPriorityLevels))
        return false;
    priorityIndex = index;
    if (!handle)
        return true;

    const auto& levels = kPriorityLevels[index];
    // Looked up at each call: index 2 gives level 0 in the normal class and -1 in any other. A
    // later change of class takes effect here only when the priority is set again.
    const bool isNormal = Platform::getPriorityClass() == Platform::PriorityClass::normal;
    return Platform::setThreadPriority(handle.get(),
                                       isNormal ? levels.inNormalClass : levels.inOtherClasses) == 0;
}

void FThread::sleep(uint32_t milliseconds) {
    Platform::sleepMilliseconds(milliseconds);
}

uint32_t FThread::threadEntry(void* thread) {
    const auto body = [](void* self) { return static_cast<FThread*>(self)->run(); };
    const auto filter = [](void* information, void*) { return exceptionFilter(information); };

    const bool comInitialized = Platform::initializeCom();
    const uint32_t exitCode = Platform::callWithExceptionFilter(body, filter, thread);
    // Comes after `run`, which may still use these objects, and before COM is closed, which their
    // destructors may need. A lock record that still has entries reports them now. From here on
    // the `FThread` itself is not touched, as its owner may be about to destroy it.
    FThreadLocalSlot::releaseThreadObjects();
    if (comInitialized)
        Platform::uninitializeCom();
    return exitCode;
}

} // namespace Kestrova::Base::Thread
