// How the system is asked to treat a thread that does audio work.
#pragma once

#include "thread/affinity.h"
#include "thread/priority.h"

namespace Kestrova::Thread {

enum class AudioPriority : int32_t {
    critical, ///< Time critical, and a critical member of the MMCSS task "Pro Audio".
    high,     ///< Time critical, and a high member of that task.
    normal,   ///< The highest ordinary priority, outside MMCSS.
};

/// Throws `std::invalid_argument` for a value that is none of the three.
Priority toThreadPriority(AudioPriority priority);

/// Called on the worker at the start of every run.
using ConstraintsFactory = std::function<Constraints()>;

/// What runs on the worker before and after each run. Both functions are to be given the same copy of
/// `context`, and throw `std::system_error` when the system refuses an affinity.
struct AudioProcessSetup {
    /// Applies the constraints. It starts the context afresh, so one copy serves every run.
    ContextFunction setup;
    /// Puts back the affinity that `setup` found.
    ContextFunction teardown;
    std::any context;
};

struct AudioThreadPlatformPolicy {
    /// Keeps the thread in MMCSS for its whole life, if the system lets it in. For
    /// `AudioPriority::normal` it does nothing, and the hook is dropped.
    static IThread::PlatformInitializer createThreadInitializer(AudioPriority priority,
                                                                ThreadHook threadHook);

    /// The same for every priority.
    static AudioProcessSetup createAudioProcessSetup(AudioPriority priority,
                                                     ConstraintsFactory constraintsFactory);
};

} // namespace Kestrova::Thread
