// A device's share of a buffer switch, on the driver's thread. Nothing here waits or allocates.
#include "devices/device/device.h"

#include "devices/clock.h"
#include "drivers/control_lock.h"

#include <algorithm>

namespace Kestrova::Quarn {

void Device::settleLatencies(int32_t blockFrames, int64_t headroom) {
    if (!stream.latenciesValid)
        stream.latenciesValid = refreshLatencies(blockFrames, headroom, true);
}

// Input

bool Device::followsOn(int64_t samplePosition) const {
    const int64_t advance = samplePosition - latestStampPosition();
    return advance > 0 && advance <= INT32_MAX && getBufferSize() > 0 && advance % getBufferSize() == 0;
}

void Device::requestResync() {
    stream.alignment = Alignment::none;
    stream.inputFrames = getBufferSize();
    stream.resyncPending = true;
}

bool Device::resetInputsIfIdle() {
    stream.inputFrames = 0;
    const ScopedTryLock guard(processingLock);
    if (guard)
        resetInputFifos();
    return static_cast<bool>(guard);
}

void Device::inputStep(int64_t samplePosition, int32_t bufferIndex) {
    if (stream.runState == DeviceRunState::stopped)
        return;

    bool complete = true;
    for (InputPort* const port : active.inputs)
        complete &= port->writeFromDriver(samplePosition, bufferIndex) == Transfer::done;

    if (!complete)
        stream.dropout = true;
    else if (!isAligned())
        stream.inputFrames += getBufferSize();
}

// Time

void Device::measurePeriod(int64_t nowNs) {
    const int64_t before = stream.lastProcessNs.exchange(nowNs);
    if (before > 0 && before < nowNs)
        stream.periodNs = nowNs - before;
}

void Device::checkTimeStamps() {
    const int64_t expectedNs = nanosecondsOf(getBufferSize(), currentRate());
    if (stamps.checkPeriod(expectedNs, driver && driver->hasRelaxedTimestampCheck()))
        stream.stampsChecked = true;
}

int64_t Device::samplesSinceStamp(int64_t systemTimeNs) const {
    const int64_t elapsedNs = systemTimeNs - stamps.latest().systemTimeNs;
    if (elapsedNs == 0)
        return 0; // The usual case, and no reason to trouble the driver for its rate.
    return truncated(static_cast<double>(elapsedNs) * currentRate() / kNanosecondsPerSecond);
}

void Device::notifyTimePosition(const OksaTimeCode* timeCode, int64_t systemTimeNs, int64_t samplePosition,
                                int32_t blockFrames, bool force) {
    ITimePositionListener* const listener = timePositionListener;
    if (!listener || !(isAligned() || force) || !timeCode || !(timeCode->flags & OksaTimeCode::kValid))
        return;
    const AudioThreadMark mark(AudioThread::driver);
    listener->onTimePosition(timeCode->samples.value(), (timeCode->flags & OksaTimeCode::kRunning) != 0,
                             systemTimeNs, samplePosition - positionOffset, blockFrames);
}

// Positions

void Device::setPositionOffset(int64_t samplePosition, int64_t blockPosition) {
    positionOffset = samplePosition - blockPosition;
}

int64_t Device::directLead(int64_t samplePosition, int64_t blockPosition, int64_t blockFrames) const {
    return samplePosition + getBufferSize() - (positionOffset + blockPosition + blockFrames);
}

int64_t Device::availableInputFrames(int64_t blockPosition) const {
    if (!isAligned())
        return stream.inputFrames;
    const int64_t arrived = latestStampPosition() + getBufferSize() - (positionOffset + blockPosition);
    return inputFifoFrames != 0 ? std::min(arrived, inputFifoFrames) : arrived;
}

bool Device::alignPositions(int64_t systemTimeNs, int64_t headroom, int64_t blockPosition) {
    // Half the headroom is input that has arrived, and the other half output that has not left.
    const int64_t target =
        latestStampPosition() + samplesSinceStamp(systemTimeNs) + getBufferSize() - headroom / 2;

    bool placed = true;
    for (InputPort* const port : active.inputs)
        placed &= port->seekFifo(target) == Transfer::done;
    for (OutputPort* const port : active.outputs)
        port->restartFifo(target + headroom);

    if (placed) {
        setPositionOffset(target, blockPosition);
        stream.alignment = Alignment::aligned;
    }
    return placed;
}

void Device::countSkippedBlocks(int64_t positionDelta, std::atomic<int64_t>& counter) const {
    const int64_t buffers = getBufferSize() > 0 ? positionDelta / getBufferSize() : 0;
    if (buffers > 1)
        counter += buffers - 1;
}

// Output

void Device::outputStep(int64_t samplePosition, int32_t bufferIndex) {
    if (isStopped())
        return;

    // The half that is filled now is played during the next period. A stop or a resync on another thread
    // may take the alignment back meanwhile; what this switch found holds for all its ports, so that no
    // channel is cut a buffer before the others.
    const int64_t position = samplePosition + getBufferSize();
    const bool due = outputIsDue(position);
    for (OutputPort* const port : active.outputs) {
        if (due && port->readToDriver(position, bufferIndex) == Transfer::done)
            continue;
        port->clearDriverHalf(getBufferSize(), bufferIndex);
        if (due)
            stream.outputFailed = true;
    }
}

/// Once aligned, the output is due from the first switch that finds a whole period in every FIFO, so that
/// all channels begin together. A FIFO that the heap refused its storage holds back no other.
bool Device::outputIsDue(int64_t position) {
    const auto ready = [position](const OutputPort* port) {
        return port->fifoCapacity() == 0 || port->canReadFifo(position);
    };
    Alignment alignment = stream.alignment;
    if (alignment == Alignment::aligned && std::ranges::all_of(active.outputs, ready)) {
        primingHook.run();
        // Fails, and nothing is due, when a stop or a resync has taken the alignment back meanwhile.
        return stream.alignment.compare_exchange_strong(alignment, Alignment::primed);
    }
    return alignment == Alignment::primed;
}

void Device::clearOutputHalves(int32_t bufferIndex) {
    for (OutputPort* const port : active.outputs)
        port->clearDriverHalf(getBufferSize(), bufferIndex);
}

void Device::outputReady() {
    if (driver)
        driver->outputReady();
}

void Device::countDownStop() {
    if (!isDraining() || --stream.drainCount > 0)
        return;
    stream.reset();
    stopEvent.signal();
}

} // namespace Kestrova::Quarn
