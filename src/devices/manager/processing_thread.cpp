#include "devices/manager/processing_thread.h"

#include "base/thread/float_control.h"
#include "devices/clock.h"
#include "devices/manager/device_manager.h"
#include "drivers/control_lock.h"
#include "platform/thread.h"

namespace Kestrova::Quarn {

ProcessingThread::ProcessingThread(DeviceManager& manager, Thread::ThreadHook threadHook)
    : manager(manager), thread(Thread::AudioThreadFactory::create({
                            .name = threadName,
                            .priority = Thread::AudioPriority::critical,
                            .callback = createCallback(),
                            .constraintsFactory = createConstraintsFactory(),
                            .threadHook = std::move(threadHook),
                        })) {}

ProcessingThread::~ProcessingThread() {
    if (!stopping)
        stop();
}

Thread::Callback ProcessingThread::createCallback() {
    return [this] { return processLoop(); };
}

/// The first processor, unless the process is kept off it: a refused affinity would end the process.
Thread::ConstraintsFactory ProcessingThread::createConstraintsFactory() {
    const Thread::Constraints constraints{.hasAffinity = Platform::processMayRunOn({.group = 0, .number = 0}),
                                          .affinity = {.group = 0, .mask = 1}};
    return [constraints] { return constraints; };
}

bool ProcessingThread::stop() {
    stopping = true;
    startSemaphore.post();
    return thread->waitForState(Thread::ThreadState::idle, kLongestWaitMs);
}

void ProcessingThread::trigger(int64_t systemTimeNs, int32_t bufferIndex, bool directProcess,
                               FPtr<ProcessingList> devices) {
    ++blocksInFlight;
    parameters = {systemTimeNs, bufferIndex, directProcess};
    list = devices.detach();
    startSemaphore.post();
}

int64_t ProcessingThread::processLoop() {
    const AudioThreadMark mark(AudioThread::processing);
    // A new thread may have taken over the state of the one that started it, a host's or a driver's. The
    // client's code finds at first what a thread that the system starts afresh holds.
    const DefaultFloatControl floatControl;
    setX87Control(Platform::initialX87Control());
    for (;;) {
        startSemaphore.wait(Thread::Semaphore::kForever);
        FPtr<ProcessingList> devices = owned(list.exchange(nullptr));
        if (!devices)
            return 0; // That count was the stop's.

        // A copy, for the next block may be handed over while this one is still running.
        const Parameters block = parameters;
        if (!stopping)
            manager.process(block.systemTimeNs, block.bufferIndex, block.directProcess, *devices);
        --blocksInFlight;
        devices.reset();
        if (block.directProcess)
            doneSemaphore.post();
    }
}

} // namespace Kestrova::Quarn
