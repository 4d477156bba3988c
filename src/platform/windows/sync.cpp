#include "platform/sync.h"

#include "platform/native_storage.h"

#include <windows.h>

namespace Kestrova::Platform {
namespace {

static_assert(kSyncOk == WAIT_OBJECT_0 && kSyncTimedOut == WAIT_TIMEOUT && kWaitForever == INFINITE);

SyncStatus waitFor(HANDLE object, uint32_t timeoutMs) {
    const DWORD outcome = WaitForSingleObject(object, timeoutMs);
    return outcome == WAIT_FAILED ? GetLastError() : outcome;
}

void close(HANDLE object) {
    if (object)
        CloseHandle(object);
}

} // namespace

RecursiveLock::RecursiveLock() {
    InitializeCriticalSection(&makeNative<CRITICAL_SECTION>(native));
}

RecursiveLock::~RecursiveLock() {
    DeleteCriticalSection(&asNative<CRITICAL_SECTION>(native));
}

void RecursiveLock::lock() {
    EnterCriticalSection(&asNative<CRITICAL_SECTION>(native));
}

void RecursiveLock::unlock() {
    LeaveCriticalSection(&asNative<CRITICAL_SECTION>(native));
}

bool RecursiveLock::tryLock() {
    return TryEnterCriticalSection(&asNative<CRITICAL_SECTION>(native));
}

Semaphore::Semaphore(int32_t initialCount, int32_t maximumCount) {
    makeNative<HANDLE>(native, CreateSemaphoreW(nullptr, initialCount, maximumCount, nullptr));
}

Semaphore::~Semaphore() {
    close(asNative<HANDLE>(native));
}

SyncStatus Semaphore::wait(uint32_t timeoutMs) {
    return waitFor(asNative<HANDLE>(native), timeoutMs);
}

SyncStatus Semaphore::post(int32_t count, int32_t* previousCount) {
    if (count < 1)
        return ERROR_INVALID_PARAMETER;
    LONG previous = 0;
    if (!ReleaseSemaphore(asNative<HANDLE>(native), count, &previous))
        return GetLastError();
    if (previousCount)
        *previousCount = previous;
    return kSyncOk;
}

Event::Event(Reset mode, bool signalled, const char* name) {
    makeNative<HANDLE>(native, CreateEventA(nullptr, mode == Reset::manual, signalled, name));
}

Event::~Event() {
    close(asNative<HANDLE>(native));
}

bool Event::signal() {
    return SetEvent(asNative<HANDLE>(native));
}

bool Event::reset() {
    return ResetEvent(asNative<HANDLE>(native));
}

SyncStatus Event::wait(uint32_t timeoutMs) {
    return waitFor(asNative<HANDLE>(native), timeoutMs);
}

} // namespace Kestrova::Platform
