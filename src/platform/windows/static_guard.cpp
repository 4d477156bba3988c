// The compiler guards the first initialisation of each function-local static with these calls. The C++
// runtime's own take a recursive lock of MinGW's threads library, which that library allocates at its
// first use and never frees: each load of the library would leave it behind. So the library is linked
// with these, which keep all that they know in the guard itself.
#include "platform/clock.h"
#include "platform/thread.h"

#include <atomic>
#include <cstdint>

#include <cxxabi.h>

namespace {

/// The compiler's own code reads the guard's first byte, and finds the variable made when it is not 0.
std::atomic_ref<uint8_t> madeFlag(uint64_t* guard) {
    return std::atomic_ref(*reinterpret_cast<uint8_t*>(guard));
}

/// The thread that is making the variable, or 0: no thread has that id.
std::atomic_ref<uint32_t> maker(uint64_t* guard) {
    return std::atomic_ref(reinterpret_cast<uint32_t*>(guard)[1]);
}

} // namespace

// NOLINTBEGIN(bugprone-reserved-identifier): the linker's `--wrap` gives the names.

/// 1 when the caller is to make the variable, and 0 when it is made.
extern "C" int __wrap___cxa_guard_acquire(uint64_t* guard) {
    const uint32_t self = Kestrova::Platform::currentThreadId();
    for (;;) {
        if (madeFlag(guard).load(std::memory_order_acquire))
            return 0;
        uint32_t current = 0;
        if (maker(guard).compare_exchange_strong(current, self, std::memory_order_acquire)) {
            // Another thread may have made it between the two looks.
            if (!madeFlag(guard).load(std::memory_order_acquire))
                return 1;
            maker(guard).store(0, std::memory_order_release);
            return 0;
        }
        // A variable whose making needs itself would wait for itself for ever. The runtime's own guard
        // throws this for it.
        if (current == self)
            throw __gnu_cxx::recursive_init_error();
        Kestrova::Platform::sleepMilliseconds(1);
    }
}

extern "C" void __wrap___cxa_guard_release(uint64_t* guard) {
    madeFlag(guard).store(1, std::memory_order_release);
    maker(guard).store(0, std::memory_order_release);
}

/// The making threw: the next caller tries again.
extern "C" void __wrap___cxa_guard_abort(uint64_t* guard) {
    maker(guard).store(0, std::memory_order_release);
}

// NOLINTEND(bugprone-reserved-identifier)
