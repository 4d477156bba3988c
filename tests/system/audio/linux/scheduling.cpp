#include "system/audio/scheduling.h"

#include <cstring>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace Kestrova::Quarn {
namespace {

uint64_t processorsOf(pid_t thread) {
    cpu_set_t set{};
    sched_getaffinity(thread, sizeof set, &set);
    uint64_t mask = 0;
    std::memcpy(&mask, &set, sizeof mask);
    return mask;
}

} // namespace

uint64_t processProcessors() {
    return processorsOf(getpid());
}

bool confineProcess(uint64_t processors) {
    cpu_set_t set{};
    std::memcpy(&set, &processors, sizeof processors);
    return sched_setaffinity(getpid(), sizeof set, &set) == 0;
}

uint16_t initialX87Control() {
    // What a process begins with: a new thread takes over its creator's word instead.
    return 0x037F;
}

ThreadFacts currentThreadFacts() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);

    const bool isRealTime = (sched_getscheduler(0) & ~SCHED_RESET_ON_FORK) == SCHED_RR;
    const sched_param lowest{.sched_priority = sched_get_priority_min(SCHED_RR)};
    return {name, processorsOf(0),
            isRealTime || sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &lowest) != 0};
}

} // namespace Kestrova::Quarn
