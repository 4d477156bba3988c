// What Linux itself says of our threads.
#include "thread/audio_thread_factory.h"
#include "thread/watched_system.h"

#include <bit>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace Kestrova::Thread {
namespace {

using LinuxThread = WatchedSystem;

bool userMayRunInRealTime() {
    bool allowed = false;
    std::jthread([&] {
        const sched_param lowest{.sched_priority = 1};
        allowed = sched_setscheduler(0, SCHED_RR, &lowest) == 0;
    }).join();
    return allowed;
}

TEST_F(LinuxThread, HasItsNameAndAffinityAndIsRealTimeWhereAllowed) {
    const GroupAffinity everywhere = currentAffinity();
    const GroupAffinity wanted{everywhere.group, std::bit_floor(everywhere.mask)};
    char name[16] = "";
    int policy = -1;
    int processor = -1;
    const auto look = [&] {
        policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
        processor = sched_getcpu();
        return pthread_getname_np(pthread_self(), name, sizeof name);
    };
    AudioThreadFactory::create({.name = "Fl\xC3\xBCgel and a long tail",
                                .priority = AudioPriority::critical,
                                .callback = look,
                                .constraintsFactory =
                                    [&] {
                                        return Constraints{true, wanted};
                                    }})
        ->trigger();

    EXPECT_STREQ(name, "Fl?gel and a lo");
    EXPECT_EQ(policy, userMayRunInRealTime() ? SCHED_RR : SCHED_OTHER);
    EXPECT_EQ(processor, wanted.group * 64 + std::countr_zero(wanted.mask));
}

} // namespace
} // namespace Kestrova::Thread
