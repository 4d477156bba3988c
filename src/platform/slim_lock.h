#pragma once

#include <cstddef>

namespace Kestrova::Platform {

enum class LockMode { shared = 1, exclusive = 2 };

/// The system's slim lock for many readers or one writer. It is not recursive, and it must be released
/// by the thread that acquired it, in the same mode.
class SlimLock {
public:
    /// Whether the system has such locks. None may be made otherwise.
    static bool isAvailable();

    SlimLock();
    ~SlimLock();
    SlimLock(const SlimLock&) = delete;
    SlimLock& operator=(const SlimLock&) = delete;

    void acquire(LockMode mode);
    /// Never waits. Always false on a system whose slim locks cannot be tried.
    bool tryAcquire(LockMode mode);
    void release(LockMode mode);

private:
    alignas(8) std::byte native[56];
};

} // namespace Kestrova::Platform
