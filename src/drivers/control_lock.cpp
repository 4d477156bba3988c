#include "drivers/control_lock.h"

#include "platform/thread.h"

#include <atomic>

namespace Kestrova::Quarn {
namespace {

constexpr uint32_t kNoThread = 0;

// Each thread writes its own id. A thread-local flag would do too, but its first use may allocate.
std::atomic<uint32_t> driverThread = kNoThread;
std::atomic<uint32_t> processingThread = kNoThread;

std::atomic<uint32_t>& threadIn(AudioThread role) {
    return role == AudioThread::driver ? driverThread : processingThread;
}

} // namespace

FLock& controlLock() {
    static FLock lock;
    return lock;
}

QueryScope::QueryScope() {
    if (!isOnAudioThread())
        control.emplace();
}

AudioThreadMark::AudioThreadMark(AudioThread role)
    : role(role), before(threadIn(role).exchange(Platform::currentThreadId())) {}

AudioThreadMark::~AudioThreadMark() {
    threadIn(role) = before;
}

bool isOnAudioThread() {
    const uint32_t caller = Platform::currentThreadId();
    return caller == driverThread || caller == processingThread;
}

} // namespace Kestrova::Quarn
