/*
 * Supplies two pairs of functions that run on the worker, each pair sharing its state through a
 * `std::any`. The initializer's pair joins MMCSS before the first run and leaves it after the
 * last; the process setup's pair moves the thread to the requested processors and later back
 * again. A refused MMCSS membership is ignored, whereas a refused affinity throws.
 */
#include "thread/audio_thread_platform_policy.h"

#include "thread/mmcss.h"

#include <array>
#include <stdexcept>
#include <system_error>

namespace Kestrova::Thread {
namespace {

/// In the order of `AudioPriority`.
constexpr std::array<MmcssTask, 2> mmcssTaskTable{{{"Pro Audio", 2}, {"Pro Audio", 1}}};

void moveCurrentThread(const GroupAffinity& affinity, GroupAffinity* previous, const char* failure) {
    if (const int32_t error = setThreadGroupAffinity(Platform::currentThread(), affinity, previous))
        throw std::system_error(error, std::system_category(), failure);
}

} // namespace

Priority toThreadPriority(AudioPriority priority) {
    switch (priority) {
    case AudioPriority::critical:
    case AudioPriority::high: return Priority::timeCritical;
    case AudioPriority::normal: return Priority::highest;
    }
    throw std::invalid_argument("unknown audio priority");
}

IThread::PlatformInitializer AudioThreadPlatformPolicy::createThreadInitializer(AudioPriority priority,
                                                                                ThreadHook threadHook) {
    // `normal` has to return here: its value 2 lies beyond the two entries of `mmcssTaskTable`, so
    // `at` below would throw.
    if (priority == AudioPriority::normal)
        return {};

    struct Context {
        MmcssTask task;
        MmcssHandle handle = nullptr;
    };
    const auto join = [](std::any& context) {
        // A thread that is turned away still has its thread priority, and audio is better than none.
        auto& [task, handle] = std::any_cast<Context&>(context);
        // The status is dropped on purpose; a failed join leaves `handle` null, and `leave` then
        // does nothing.
        joinMmcss(task, handle);
        return 0;
    };
    const auto leave = [](std::any& context) { leaveMmcss(std::any_cast<Context&>(context).handle); };
    // `critical` is 0 and picks the entry with priority 2; `high` is 1 and picks the one with
    // priority 1.
    return {join, leave, Context{mmcssTaskTable.at(static_cast<size_t>(priority))}, std::move(threadHook)};
}

AudioProcessSetup AudioThreadPlatformPolicy::createAudioProcessSetup(AudioPriority,
                                                                     ConstraintsFactory constraintsFactory) {
    struct Context {
        bool applied = false;
        GroupAffinity previous;
    };
    auto setup = [constraintsFactory = std::move(constraintsFactory)](std::any& context) {
        // Clears what an earlier run left, so that a run without affinity does not make `teardown`
        // restore an old one.
        Context& run = std::any_cast<Context&>(context) = {};
        if (const Constraints constraints = constraintsFactory(); constraints.hasAffinity) {
            moveCurrentThread(constraints.affinity, &run.previous, "could not set thread affinity");
            // Set only once the move has succeeded, since `previous` is not worth restoring before
            // that.
            run.applied = true;
        }
        return 0;
    };
    const auto teardown = [](std::any& context) {
        if (const Context& run = std::any_cast<Context&>(context); run.applied)
            moveCurrentThread(run.previous, nullptr, "could not restore thread affinity");
        return 0;
    };
    return {std::move(setup), teardown, Context{}};
}

} // namespace Kestrova::Thread
