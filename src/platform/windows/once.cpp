// The C++ runtime sets itself up through `pthread_once`. MinGW's opens two handles for each thread that
// calls it, and nothing closes them when the library is unloaded. So the library is linked with this one.
#include "platform/clock.h"

#include <atomic>

#include <pthread.h>

// NOLINTNEXTLINE(bugprone-reserved-identifier): the linker's `--wrap` gives the name.
extern "C" int __wrap_pthread_once(pthread_once_t* once, void (*initialize)()) {
    constexpr pthread_once_t kFresh = PTHREAD_ONCE_INIT;
    constexpr pthread_once_t kDone = 1;
    constexpr pthread_once_t kRunning = 2;

    const std::atomic_ref state(*once);
    while (state != kDone) {
        if (pthread_once_t expected = kFresh; !state.compare_exchange_strong(expected, kRunning)) {
            Kestrova::Platform::sleepMilliseconds(1);
            continue;
        }
        try {
            initialize();
        } catch (...) {
            state = kFresh;
            throw;
        }
        state = kDone;
    }
    return 0;
}
