/*
 * Counts threads and descriptors through the process's folders in /proc, and can bind a thread to
 * processor 0.
 */
#include "system/scenario/process.h"

#include <filesystem>
#include <thread>

#include <sched.h>

namespace Kestrova::Quarn::Scenario {
namespace {

// For descriptors this includes the one that the iterator itself has open, in each count alike.
int countEntries(const char* folder) {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

} // namespace

void keepSystemLibraries() {}

int countThreads() {
    return countEntries("/proc/self/task");
}

int countHandles() {
    return countEntries("/proc/self/fd");
}

void nap() {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void joinTheProcessingThread() {
    cpu_set_t processors{};
    // Where processor 0 is barred, the affinity stays as it is.
    if (sched_getaffinity(0, sizeof processors, &processors) != 0 || !CPU_ISSET(0, &processors))
        return;
    CPU_ZERO(&processors);
    CPU_SET(0, &processors);
    sched_setaffinity(0, sizeof processors, &processors);
}

} // namespace Kestrova::Quarn::Scenario
