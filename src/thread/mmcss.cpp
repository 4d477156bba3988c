/*
 * Joins the calling thread to an MMCSS task in two steps, registration and priority, and reverts
 * the first when the second fails.
 */
#include "thread/mmcss.h"

#include <utility>

namespace Kestrova::Thread {

int32_t joinMmcss(const MmcssTask& task, MmcssHandle& handle) {
    if (const int32_t error = Platform::registerMmcssTask(task.task, handle))
        return error;
    const int32_t error = Platform::setMmcssPriority(handle, task.priority);
    // The exchange nulls `handle`, so a later `leaveMmcss` cannot revert the same registration
    // twice.
    if (error != 0)
        leaveMmcss(std::exchange(handle, nullptr));
    return error;
}

bool leaveMmcss(MmcssHandle handle) {
    return handle && Platform::revertMmcssTask(handle) == 0;
}

} // namespace Kestrova::Thread
