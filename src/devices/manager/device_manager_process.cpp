// One block, on the processing thread. Nothing here waits or allocates.
#include "devices/manager/device_manager.h"

#include "base/thread/float_control.h"
#include "devices/clock.h"

namespace Kestrova::Quarn {
namespace {

/// Calls `stage` with a sample of the client's type; not at all for a precision that has none.
template <class Stage>
void inPrecision(Precision precision, Stage stage) {
    if (precision == Precision::float32)
        stage(float{});
    else if (precision == Precision::float64)
        stage(double{});
}

} // namespace

void DeviceManager::process(int64_t systemTimeNs, int32_t bufferIndex, bool direct, ProcessingList& list) {
    const Block block{takeBlockPosition(), blockSize, headroom, bufferIndex, direct, hostFloatControl};
    const int64_t startNs = nowNanoseconds();
    measurePeriod(startNs);

    forEachDevice(list, [&](Device& device) {
        inPrecision(setup.precision, [&]<class Sample>(Sample) { device.processInputs<Sample>(block); });
    });
    // The input is safe in the client's buffers: the next block may be handed over.
    processingState = ProcessingState::processed;
    blockToken->post();

    IProcessCallback* const callback = processCallback;
    if (callback && !overloadWatch.isProcessingDisabled()) {
        const HostFloatControl hostState(hostFloatControl);
        callback->process(systemTimeNs, block.position, &list);
    }

    forEachDevice(list, [&](Device& device) {
        inPrecision(setup.precision, [&]<class Sample>(Sample) { device.processOutputs<Sample>(block); });
        device.advanceStopState(block);
    });

    // Through the FIFOs a late block shows by itself, as a failed transfer.
    if (direct)
        overloadWatch.measure(nowNanoseconds() - startNs, nominalPeriodNs);
}

/// Leaps over the blocks that were skipped, and moves on to the block after this one.
int64_t DeviceManager::takeBlockPosition() {
    const int64_t position = blockPosition + blockSize * skippedBlocks.exchange(0);
    blockPosition = position + blockSize;
    return position;
}

void DeviceManager::measurePeriod(int64_t nowNs) {
    if (lastProcessStartNs > 0 && nowNs > lastProcessStartNs)
        measuredPeriodNs = nowNs - lastProcessStartNs;
    lastProcessStartNs = nowNs;
}

} // namespace Kestrova::Quarn
