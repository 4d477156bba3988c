// The block layout, the start and the stop, and the restart that port activations take.
#include "devices/manager/device_manager.h"

#include "devices/clock.h"
#include "devices/results.h"

#include <algorithm>

namespace Kestrova::Quarn {

// Layout

Result DeviceManager::setBufferAlignment(int32_t alignment) {
    const ControlScope control;
    if (running || alignment <= 0 || alignment % 16 != 0)
        return kResultFalse;
    if (alignment != bufferAlignment) {
        bufferAlignment = alignment;
        // The buffers will move, and "blockSizeChanged" is how the client learns of that.
        blockSize = announcedBlockSize = 0;
        laidOut = false;
    }
    return kResultOk;
}

void DeviceManager::updateBlockLayout() {
    int32_t largest = 0;
    deviceOverloadReporting = true;
    for (const auto& device : devices) {
        largest = std::max(largest, device->getBufferSize());
        deviceOverloadReporting &= device->canReportOverload();
    }
    blockSize = largest;
    updateNominalPeriod();

    // Whether the driver processes directly shows only in its first callback, so the FIFOs are made anyway.
    headroom = int64_t{2} * largest;
    headroomFixed = false;
    for (const auto& device : devices) {
        device->prepare(blockLayout()); // One that fails here refuses to start.
        device->refreshLatencies(largest, largest, false);
    }
    laidOut = true;
}

// Start

Result DeviceManager::start() {
    const Call call(this);
    if (devices.isEmpty() || running)
        return resultOf(running);
    const auto goesOn = [&] { return !running && !devices.isEmpty() && !call.wasCalledOff(); };

    applyPortActivations();
    if (goesOn()) {
        laidOut = false;
        makeReadyToRun();
        // Some drivers ask for a reset as soon as they have buffers.
        for (const auto& device : DeviceList(devices))
            if (device->isResetRequested())
                resetDeviceInternal(device.get(), false);
    }

    // The listener may undo the layout, and then has to hear of the next one too.
    while (goesOn()) {
        makeReadyToRun();
        if (announcedBlockSize == blockSize)
            return resultOf(startDevices());
        announcedBlockSize = blockSize;
        send(kBlockSizeChanged);
    }
    if (!running)
        resetRuntimeState();
    return resultOf(running);
}

/// A start on the library's own account.
bool DeviceManager::restart() {
    if (succeeds([this] { return start() == kResultOk; }))
        return true;
    stopDevices(true);
    return false;
}

void DeviceManager::makeReadyToRun() {
    if (!laidOut)
        updateBlockLayout();
    if (!processingThread)
        startProcessingThread();
}

bool DeviceManager::startDevices() {
    blockPosition = 0;
    processingState = ProcessingState::starting;
    running = true;
    if (std::ranges::all_of(devices, [](const auto& device) { return device->start(); }))
        return true;
    stopDevices(true);
    return false;
}

bool DeviceManager::addDeviceAndStart(Device* device, bool startNow) {
    const Call call(this);
    laidOut = device && device->isPrepared() && devices.isEmpty();
    if (!device || !addDevice(*device, false, false))
        return false;
    if (running || !startNow || call.wasCalledOff())
        return true;

    const auto startAsPrepared = [this] {
        startProcessingThread();
        return startDevices();
    };
    // The layout holds, unless a listener to the change of rate has undone it.
    if (!(laidOut ? succeeds(startAsPrepared) : restart()))
        return call.wasCalledOff();
    send(kResyncRequested, *device);
    return true;
}

// Stop

Result DeviceManager::stop(bool immediate) {
    const ControlScope control;
    ++clientStops;
    const bool stopped = stopDevices(immediate);
    // No audio thread runs now, so nothing that they have let go of is left.
    Graveyard::clear();
    return resultOf(stopped);
}

bool DeviceManager::stopDevices(bool immediate) {
    bool allStopped = true;
    if (running)
        for (const auto& device : devices)
            allStopped &= device->stop(immediate);
    resetRuntimeState();
    return allStopped;
}

void DeviceManager::stopDevice(Device& device, bool immediate) {
    device.stop(immediate);
    if (std::ranges::none_of(devices, [](const auto& listed) { return listed->isDriverStarted(); }))
        resetRuntimeState();
}

void DeviceManager::resetRuntimeState() {
    {
        // No buffer switch is under way after this, whatever the driver made of its `stop`.
        const ScopedLock guard(lock);
        running = false;
    }
    stopProcessingThread();
    processingState = ProcessingState::idle;
    skippedBlocks = 0;
    lastProcessStartNs = 0;
    measuredPeriodNs = 0;
    overloadWatch.reset();
}

// The processing thread

void DeviceManager::startProcessingThread() {
    stopProcessingThread();
    if (devices.isEmpty() || !devices.at(0)->getOksaDevice())
        return;
    processingThread = std::make_unique<ProcessingThread>(*this, setup.threadHook);
    processingThread->start();
}

void DeviceManager::stopProcessingThread() {
    if (!processingThread)
        return;

    // With the token in hand, the last block has its input and will be finished.
    const bool gotToken = blockToken->wait(waitForBlockMs());
    const bool idle = processingThread->stop();
    processingThread.reset();

    if (gotToken && idle) {
        blockToken->post();
    } else {
        blockToken.emplace(1);
        rebuildProcessingList();
    }
}

int32_t DeviceManager::waitForBlockMs() const {
    return waitBoundMs(3, blockSize, sampleRate, measuredPeriodNs);
}

// Port activations

Result DeviceManager::applyPortActivations() {
    const Call call(this);
    bool allBack = true;
    for (const auto& device : DeviceList(devices))
        if (device->hasPendingActivations())
            allBack &= applyActivationsOf(*device);
    return resultOf(allBack);
}

/// False when the device could not be brought back.
bool DeviceManager::applyActivationsOf(Device& device) {
    if (device.isResetRequested())
        return resetDeviceInternal(&device, false) == ResetResult::done;

    device.zeroRoutesOfDeactivatedPorts();
    const bool wasStarted = device.isDriverStarted();
    if (wasStarted)
        stopDevice(device, false);
    removeDevice(device);
    device.applyPortActivations();

    const bool prepared = !wasStarted || succeeds([&] { return device.prepare(blockLayout()); });
    if (prepared && addDeviceAndStart(&device, wasStarted))
        return true;
    if (device.getOksaDevice()) // Else a reset on the way has given it up already.
        giveUp(device, false);
    return false;
}

} // namespace Kestrova::Quarn
