#pragma once

#include "thread/audio_thread_platform_policy.h"
#include "thread/thread_loop.h"

namespace Kestrova::Thread {

/// Makes workers with the priority, MMCSS membership and affinity that audio work needs.
/// Both functions throw as `createThread` does.
struct AudioThreadFactory {
    struct Configuration {
        /// UTF-8, and copied during creation.
        std::string_view name{};
        AudioPriority priority = AudioPriority::normal;
        Callback callback{};
        /// Also receives the `std::system_error` of an affinity that the system refuses.
        IThread::ExceptionHandler err{};
        /// Must not be empty.
        ConstraintsFactory constraintsFactory = [] { return Constraints{}; };
        /// May be empty. Not used with `AudioPriority::normal`.
        ThreadHook threadHook{};
    };

    /// The constraints hold for one run; a run that throws keeps the affinity it was given.
    static std::unique_ptr<IThread> create(Configuration config);

    /// The callback is the loop's step, and the constraints hold from the loop's start to its end.
    static std::unique_ptr<IThreadLoop> createLoop(Configuration config);
};

} // namespace Kestrova::Thread
