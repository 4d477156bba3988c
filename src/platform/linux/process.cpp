/*
 * Remembers the priority class without applying it, accepts a priority boost without effect, and
 * lists the process's threads from `/proc`.
 */
#include "platform/process.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace Kestrova::Platform {
namespace {

std::atomic<PriorityClass> rememberedClass = PriorityClass::normal; ///< Any thread writes it.

} // namespace

bool setPriorityClass(PriorityClass priorityClass) {
    rememberedClass = priorityClass;
    return true;
}

PriorityClass getPriorityClass() {
    return rememberedClass;
}

bool setPriorityBoost(bool) {
    return true;
}

int32_t listThreads(std::span<uint32_t> ids) {
    size_t count = 0;
    std::error_code error;
    // Each entry is named by a thread's id. The loop also stops when `ids` is full, so a count
    // equal to its size may leave threads out.
    for (std::filesystem::directory_iterator task("/proc/self/task", error), end;
         task != end && count < ids.size(); task.increment(error))
        ids[count++] = std::stoul(task->path().filename());
    return error ? -1 : static_cast<int32_t>(count);
}

void abortQuietly() {
    std::abort();
}

} // namespace Kestrova::Platform
