/*
 * Cancels a thread that blocks inside a guarded call, and checks that the cancellation ends it
 * without the filter being asked, though that filter would handle whatever it saw.
 */
#include "platform/exception_filter.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace Kestrova::Platform {
namespace {

struct Blocked {
    std::atomic<bool> entered = false;
    int filtered = 0;
};

void* blockInAGuardedCall(void* blocked) {
    const auto waitForever = [](void* context) -> uint32_t {
        // A cancellation that comes between this store and `pause` stays pending until `pause`,
        // which is a cancellation point.
        static_cast<Blocked*>(context)->entered = true;
        for (;;)
            pause();
    };
    const auto handleAll = [](void*, void* context) {
        ++static_cast<Blocked*>(context)->filtered;
        return FilterDecision::handle;
    };
    callWithExceptionFilter(waitForever, handleAll, blocked);
    // Reached only if the cancellation was swallowed; the join would then give null instead of
    // `PTHREAD_CANCELED`.
    return nullptr;
}

TEST(ExceptionFilter, LetsAThreadsCancellationPassUnseen) {
    Blocked blocked;
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, blockInAGuardedCall, &blocked), 0);
    while (!blocked.entered)
        usleep(1000);
    ASSERT_EQ(pthread_cancel(thread), 0);
    void* result = nullptr;
    ASSERT_EQ(pthread_join(thread, &result), 0);
    EXPECT_EQ(result, PTHREAD_CANCELED);
    EXPECT_EQ(blocked.filtered, 0);
}

} // namespace
} // namespace Kestrova::Platform
