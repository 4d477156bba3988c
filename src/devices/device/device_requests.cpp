// The timer's work for a device. The driver and the audio threads only raise bits and flags; whatever
// takes time, or calls the host, happens here.
//
// Each flag is taken before its message goes out, so one that is raised meanwhile waits for the next
// tick. And each message may lead the listener to close the device.
#include "devices/device/device.h"

#include "devices/manager/device_manager.h"
#include "drivers/control_lock.h"

namespace Kestrova::Quarn {

void Device::onTimer() {
    const ScopedTryLock control(controlLock());
    if (!control || !driver)
        return;
    // As the device is attached, both are alive now. A listener may let go of either.
    const FPtr<DeviceManager> heldManager = &manager;
    const FPtr<Device> self = this;

    for (const auto work : {&Device::handleReset, &Device::handleResync, &Device::handleRateChange,
                            &Device::handleLatencyChange, &Device::reportDropout, &Device::reportOverload})
        if (driver)
            (this->*work)();
}

void Device::handleReset() {
    if (isResetRequested())
        manager.resetDeviceInternal(this, false);
}

void Device::handleResync() {
    const bool requested = takeRequest(DriverEvent::kResync);
    if (!stream.resyncPending.exchange(false) && !requested)
        return;
    if (stream.awaitingAlignment)
        restartWithFade();
    manager.onResyncRequested(this);
    manager.send(kResyncRequested, *this);
}

void Device::handleRateChange() {
    if (takeRequest(DriverEvent::kSampleRateChanged) && getSampleRate() != manager.getSampleRate())
        manager.onDeviceSampleRateChanged(this);
}

void Device::handleLatencyChange() {
    if (takeRequest(DriverEvent::kLatenciesChanged)) {
        // Before the headroom is read, so that an old one cannot undo the first buffer switch's refresh.
        const ScopedTryLock guard(driverLock);
        if (!guard || !refreshLatencies(manager.getBlockSize(), manager.getHeadroom(), true))
            requestAction(DriverEvent::kLatenciesChanged);
    }
    if (latencyChanged.exchange(false))
        manager.send(kLatencyChanged, *this);
}

void Device::reportDropout() {
    if (stream.dropout.exchange(false))
        manager.send(kDropoutDetected, *this);
}

void Device::reportOverload() {
    const bool reported = takeRequest(DriverEvent::kOverload);
    if (stream.outputFailed.exchange(false) || reported)
        manager.send(kOverloadDetected, *this);
}

bool Device::refreshLatencies(int32_t blockFrames, int64_t headroom, bool notify) {
    const ScopedTryLock guard(driverLock);
    if (!guard)
        return false;

    if (const std::optional<DriverLatencies> own = askDriverLatencies()) {
        const LatencyPair::Frames frames{int64_t{own->input} - getBufferSize() + blockFrames,
                                         int64_t{own->output} - blockFrames + headroom};
        const bool changed = frames != latencies.load();
        latencies.store(frames);
        if (notify && changed)
            latencyChanged = true;
    }
    return true;
}

} // namespace Kestrova::Quarn
