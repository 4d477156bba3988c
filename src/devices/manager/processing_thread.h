#pragma once

#include "base/ptr.h"
#include "thread/audio_thread_factory.h"
#include "thread/semaphore.h"

#include <quarn/device_manager.h>

#include <atomic>
#include <memory>
#include <string_view>

namespace Kestrova::Quarn {

class DeviceManager;
class ProcessingList;

/// The one real-time thread. Its whole life is a single run, in which it sleeps until the driver's
/// thread hands it a block. It runs under the default floating-point control state, whatever the thread
/// that started it held; a client's callback that changes it there has it for the blocks that follow.
class ProcessingThread {
public:
    static constexpr std::string_view threadName = "QUARN";

    /// Throws as `AudioThreadFactory::create` does.
    ProcessingThread(DeviceManager& manager, Thread::ThreadHook threadHook);
    /// Waits for a block in progress, however long the client takes.
    ~ProcessingThread();

    bool start() { return thread->trigger(); }
    /// No `trigger` may follow. A block that has not begun is dropped. False when the thread is still
    /// busy after a second.
    bool stop();

    // For the driver's thread

    /// Only for the holder of the block token, which keeps the parameters from being overwritten.
    void trigger(int64_t systemTimeNs, int32_t bufferIndex, bool directProcess, FPtr<ProcessingList> devices);
    /// Must follow the `trigger` of each direct block.
    void waitUntilDone() { doneSemaphore.wait(Thread::Semaphore::kForever); }
    /// From a `trigger` until that block's outputs are written.
    bool isBlockInFlight() const { return blocksInFlight != 0; }

private:
    struct Parameters {
        int64_t systemTimeNs = 0;
        int32_t bufferIndex = 0;
        bool directProcess = false;
    };

    Thread::Callback createCallback();
    static Thread::ConstraintsFactory createConstraintsFactory();
    int64_t processLoop();

    DeviceManager& manager;
    std::atomic<bool> stopping = false;

    // The next block. The driver's thread stores `list`, with a reference, after the parameters, and
    // the processing thread takes it out before it reads them.
    Parameters parameters;
    std::atomic<ProcessingList*> list = nullptr;
    /// Up to two: one that writes its outputs, and one that waits.
    std::atomic<int32_t> blocksInFlight = 0;

    Thread::Semaphore startSemaphore{0}; ///< One count for each block, and one for the stop.
    Thread::Semaphore doneSemaphore{0};
    std::unique_ptr<Thread::IThread> thread;
};

} // namespace Kestrova::Quarn
