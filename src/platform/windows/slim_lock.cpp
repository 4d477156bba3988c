/*
 * Keeps a system SRWLOCK in the object's own storage and works it through kernel functions that
 * are looked up by name. The first call of kernel() fills one table, which all locks then share.
 * isAvailable has to have answered true before a SlimLock is made, as the constructor calls
 * through its pointer unchecked.
 */
#include "platform/slim_lock.h"

#include "platform/native_storage.h"
#include "platform/windows/kernel_export.h"

#include <windows.h>

namespace Kestrova::Platform {
namespace {

struct EntryPoints {
    using Operation = void(SRWLOCK*);
    using Attempt = BOOLEAN(SRWLOCK*);

    Operation* initialize = findKernelExport<Operation>("InitializeSRWLock");
    Operation* acquireShared = findKernelExport<Operation>("AcquireSRWLockShared");
    Operation* releaseShared = findKernelExport<Operation>("ReleaseSRWLockShared");
    Operation* acquireExclusive = findKernelExport<Operation>("AcquireSRWLockExclusive");
    Operation* releaseExclusive = findKernelExport<Operation>("ReleaseSRWLockExclusive");
    Attempt* tryExclusive = findKernelExport<Attempt>("TryAcquireSRWLockExclusive");
    Attempt* tryShared = findKernelExport<Attempt>("TryAcquireSRWLockShared");
};

const EntryPoints& kernel() {
    static const EntryPoints entryPoints;
    return entryPoints;
}

} // namespace

bool SlimLock::isAvailable() {
    return kernel().initialize != nullptr;
}

SlimLock::SlimLock() {
    kernel().initialize(&makeNative<SRWLOCK>(native));
}

// An SRWLOCK owns no system resource, so there is nothing to give back.
SlimLock::~SlimLock() = default;

void SlimLock::acquire(LockMode mode) {
    const auto operation = mode == LockMode::shared ? kernel().acquireShared : kernel().acquireExclusive;
    operation(&asNative<SRWLOCK>(native));
}

bool SlimLock::tryAcquire(LockMode mode) {
    const auto attempt = mode == LockMode::shared ? kernel().tryShared : kernel().tryExclusive;
    // The two try functions came with a later Windows than the others. Where they are absent the
    // attempt answers false, as it does for a lock that is held.
    return attempt && attempt(&asNative<SRWLOCK>(native));
}

void SlimLock::release(LockMode mode) {
    // The mode must be the one the lock was acquired in, as each has its own release.
    const auto operation = mode == LockMode::shared ? kernel().releaseShared : kernel().releaseExclusive;
    operation(&asNative<SRWLOCK>(native));
}

} // namespace Kestrova::Platform
