// The seven thread priorities. Any thread may call these; they act on the calling thread only.
#pragma once

#include "thread/thread.h"

namespace Kestrova::Thread {

enum class Priority : int64_t {
    idle,
    lowest,
    belowNormal,
    normal,
    aboveNormal,
    highest,
    timeCritical,
    enum_end
};

/// What a system level that has no name reads as.
inline constexpr Priority kUnnamedPriority{8};

struct CurrentPriority {
    Priority index;
    int32_t raw; ///< The system's level.

    bool operator==(const CurrentPriority&) const = default;
};

/// Throws `std::invalid_argument` for an index that is no priority (negative ones too), and
/// `std::system_error` when the system refuses.
void setCurrentThreadPriority(Priority index);
/// Throws `std::system_error` when the system cannot tell.
CurrentPriority getCurrentThreadPriority();

/// A `preRun` that sets the priority of its thread and then calls the given one.
ContextFunction injectPriorityPolicy(Priority index, ContextFunction preRun);

/// A thread that has its priority before anything else runs on it.
std::unique_ptr<IThread> createThread(Priority index, IThread::Config config);

} // namespace Kestrova::Thread
