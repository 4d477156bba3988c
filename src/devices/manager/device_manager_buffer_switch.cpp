// One buffer switch, on the driver's thread. It allocates nothing, and waits for one thing only: the end
// of a block that the driver wants processed directly.
//
//   direct mode     the block runs on the driver's halves, and is done before the driver is answered
//   through FIFOs   the input goes into the FIFOs, the block runs meanwhile, and the output that an
//                   earlier block left there goes to the driver
#include "devices/manager/device_manager.h"

#include "base/thread/float_control.h"
#include "devices/clock.h"

namespace Kestrova::Quarn {
namespace {

/// Wraps after more than a thousand years at any rate. Only differences count, so a driver that leaps
/// further keeps its audio, and no difference of two wrapped positions can overflow.
int64_t wrappedPosition(int64_t samplePosition) {
    constexpr int64_t kRange = int64_t{1} << 54;
    return samplePosition % kRange;
}

/// Where a block position stops following the driver's leaps forward: so far below the largest int64
/// that neither it nor its sum with any difference of wrapped positions can overflow. A driver that leaps
/// back and forth by the whole wrapped range reaches it after some hundred leaps, in no real stream.
constexpr int64_t kLargestBlockPosition = int64_t{1} << 62;

} // namespace

struct DeviceManager::BufferSwitch {
    int64_t systemTimeNs;
    int64_t samplePosition;
    int64_t lastPosition; ///< Of the switch before, or -1.
    int32_t bufferIndex;
    ProcessingList& list;
};

void DeviceManager::onDriverEvent(OksaDevice* driver, uint32_t events) {
    if (Device* const device = driver->getOwner())
        device->requestAction(events);
}

void DeviceManager::onBufferSwitch(OksaDevice* driver, int64_t systemTimeNs, int64_t samplePosition,
                                   const OksaTimeCode* timeCode, int32_t bufferIndex, bool directProcess) {
    // The thread is the driver's, and so is its floating-point state, which it has back when we return.
    const DefaultFloatControl floatControl;
    const ScopedTryLock guard(lock);
    if (!guard) {
        // A stop has given up waiting for this driver, and is ending its stream right now.
        driver->playSilence(bufferIndex);
        return;
    }
    // The lock lets one driver's thread at a time in here. It may let go of a device's old list.
    const AudioThreadMark mark(AudioThread::driver);
    Device* const device = running ? driver->getOwner() : nullptr;
    if (!device)
        return;
    if (device->isStopped() || !processingList) {
        // Left alone, the driver would play its two halves over and over.
        device->clearOutputHalves(bufferIndex);
        device->outputReady();
        return;
    }

    device->setHeldProcessingList(processingList.get());
    latchMode(directProcess);
    device->settleLatencies(blockSize, headroom);

    const BufferSwitch buffer{systemTimeNs, wrappedPosition(samplePosition), device->latestStampPosition(),
                              bufferIndex, *processingList};
    if (directMode)
        switchDirectly(*device, buffer, timeCode);
    else
        switchThroughFifos(*device, buffer, timeCode);
    device->outputReady();
    device->countDownStop();
}

/// The positions and the latencies rest on the mode, so it holds until the next layout.
void DeviceManager::latchMode(bool directProcess) {
    if (headroomFixed)
        return;
    directMode = directProcess;
    headroom = int64_t{blockSize} * (directMode ? 1 : 2);
    headroomFixed = true;
}

void DeviceManager::takeTimeStamp(Device& device, const BufferSwitch& buffer) {
    device.measurePeriod(nowNanoseconds());
    device.pushTimeStamp(buffer.systemTimeNs, buffer.samplePosition);
    if (!device.stampsChecked())
        device.checkTimeStamps();

    if (!device.stampsChecked())
        device.resetInputsIfIdle();
    else if (processingState == ProcessingState::starting &&
             allDevices(buffer.list, [](Device& each) { return each.stampsChecked(); }))
        processingState = ProcessingState::aligning;
}

/// False when no block may run now, or the one before has not taken its input yet.
bool DeviceManager::handOver(const BufferSwitch& buffer) {
    if (processingState != ProcessingState::ready || !blockToken->wait(0))
        return false;
    // The block before may have given the token back just now, and used up the readiness.
    if (processingState != ProcessingState::ready || !processingThread) {
        blockToken->post();
        return false;
    }
    processingThread->trigger(buffer.systemTimeNs, buffer.bufferIndex, directMode, &buffer.list);
    if (directMode)
        processingThread->waitUntilDone();
    return true;
}

// Direct mode

void DeviceManager::switchDirectly(Device& device, const BufferSwitch& buffer, const OksaTimeCode* timeCode) {
    takeTimeStamp(device, buffer);
    advanceDirect(device, buffer);
    device.notifyTimePosition(timeCode, buffer.systemTimeNs, buffer.samplePosition, blockSize, true);
    handOver(buffer);
}

/// The block position follows the driver's, but never goes back with it.
void DeviceManager::advanceDirect(Device& device, const BufferSwitch& buffer) {
    using enum ProcessingState;
    if (processingState == processed) {
        // A block has run since the last alignment, so the last position is the driver's, of any sign.
        const int64_t position = buffer.samplePosition - device.getPositionOffset();
        if (buffer.samplePosition < buffer.lastPosition || position > kLargestBlockPosition) {
            device.requestResync();
            processingState = aligning;
        } else {
            if (position >= 0)
                blockPosition = position;
            processingState = ready;
        }
    }
    if (processingState == aligning) {
        device.setPositionOffset(buffer.samplePosition, blockPosition);
        processingState = ready;
    }
    // Also on an offset that has outlasted a `restartWithFade`, or each later resync would cut the stream.
    if (processingState == ready)
        device.clearAwaitingAlignment();
}

// Through the FIFOs

void DeviceManager::switchThroughFifos(Device& device, const BufferSwitch& buffer,
                                       const OksaTimeCode* timeCode) {
    takeInput(device, buffer);
    takeTimeStamp(device, buffer);
    const bool justAligned = advanceThroughFifos(device, buffer);
    device.notifyTimePosition(timeCode, buffer.systemTimeNs, buffer.samplePosition, blockSize, false);

    // Every buffer since the alignment is a block that either runs or counts as skipped. That keeps the
    // block position in step with the FIFOs through any stall.
    if (device.isAligned()) {
        if (!justAligned && buffer.lastPosition >= 0)
            device.countSkippedBlocks(buffer.samplePosition - buffer.lastPosition, skippedBlocks);
        if (!handOver(buffer))
            ++skippedBlocks;
    }
    device.outputStep(buffer.samplePosition, buffer.bufferIndex);
}

void DeviceManager::takeInput(Device& device, const BufferSwitch& buffer) {
    // Skipped blocks make up for whole buffers. Any other leap takes a new alignment.
    if (device.isAligned() && !device.followsOn(buffer.samplePosition))
        device.requestResync();
    // An alignment is made on this very buffer, and on nothing older.
    if (device.isAligned() || device.resetInputsIfIdle())
        device.inputStep(buffer.samplePosition, buffer.bufferIndex);
}

/// True when the device was aligned just now.
bool DeviceManager::advanceThroughFifos(Device& device, const BufferSwitch& buffer) {
    using enum ProcessingState;
    ProcessingState state = processingState;
    if ((state == ready || state == processed) && !device.isAligned() && !device.isDraining())
        processingState = state = aligning;

    if (state == processed && hasBlockReady(buffer.list))
        processingState = ready;
    if (state != aligning)
        return false;

    device.clearAwaitingAlignment();
    if (!align(buffer))
        return false;
    skippedBlocks = 0;
    processingState = ready;
    return true;
}

bool DeviceManager::align(const BufferSwitch& buffer) {
    // A block in flight is still using the FIFOs, and the positions as they were.
    if (buffer.samplePosition < 0 || (processingThread && processingThread->isBlockInFlight()) ||
        !canAlign(buffer.list, buffer.systemTimeNs))
        return false;
    return allDevices(buffer.list, [&](Device& device) {
        return !device.stampsChecked() || device.alignPositions(buffer.systemTimeNs, headroom, blockPosition);
    });
}

bool DeviceManager::hasBlockReady(ProcessingList& list) const {
    return allDevices(list, [this](Device& device) {
        return !device.isAligned() || device.availableInputFrames(blockPosition) >= blockSize;
    });
}

/// Whether half the headroom can be filled with input, and leaves time for a block.
bool DeviceManager::canAlign(ProcessingList& list, int64_t systemTimeNs) const {
    const int64_t half = headroom / 2;
    return allDevices(list, [&](Device& device) {
        if (!device.stampsChecked())
            return true;
        const int64_t since = device.samplesSinceStamp(systemTimeNs);
        return since <= half - blockSize && device.availableInputFrames(blockPosition) >= half - since;
    });
}

} // namespace Kestrova::Quarn
