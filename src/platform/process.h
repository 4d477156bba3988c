// This process as a whole. Any thread may call these.
#pragma once

#include <cstdint>
#include <span>

namespace Kestrova::Platform {

/// What the priorities of the process's threads are relative to. The system knows further classes.
enum class PriorityClass : uint32_t {
    belowNormal = 0x4000,
    normal = 0x20,
    aboveNormal = 0x8000,
    high = 0x80
};

/// Linux has no priority for a whole process and only remembers the class.
bool setPriorityClass(PriorityClass priorityClass);
PriorityClass getPriorityClass();

/// Whether the system may raise a thread's priority for a moment when its wait ends. Linux never does,
/// and accepts both. False when refused.
bool setPriorityBoost(bool enabled);

/// Stores the ids of the process's threads, as many as fit, and answers how many it stored; -1 when the
/// system will not list them.
int32_t listThreads(std::span<uint32_t> ids);

/// Aborts the process without showing the runtime's message.
[[noreturn]] void abortQuietly();

} // namespace Kestrova::Platform
