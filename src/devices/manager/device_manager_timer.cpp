// The timer's work for the manager, and the delivery of messages.
#include "devices/manager/device_manager.h"

#include "drivers/host_services.h"

#include <algorithm>

namespace Kestrova::Quarn {

void DeviceManager::onTimer() {
    // Nothing here is urgent, and a host that holds the lock may be waiting for this tick to end.
    const ScopedTryLock control(controlLock());
    if (!control)
        return;
    const Call call(this);
    Graveyard::clear();
    reportOverloads();
    countDownActivations();
    watchSampleRate();
}

void DeviceManager::reportOverloads() {
    if (overloadWatch.isStopRequested()) {
        stopDevices(true);
        DeviceManagerMessage message(kQuarnStopped);
        message.setReason(kProcessingOverloads);
        postMessage(std::move(message));
    } else if (overloadWatch.takeOverload() && !deviceOverloadReporting) {
        send(kOverloadDetected);
    }
}

/// A client activates its ports one by one. Waiting a few ticks makes one restart of them all.
void DeviceManager::countDownActivations() {
    constexpr int32_t kTicksToWait = 10;
    if (activationCountdown > 0) {
        if (--activationCountdown == 0)
            applyPortActivations();
    } else if (std::ranges::any_of(devices,
                                   [](const auto& device) { return device->hasPendingActivations(); })) {
        activationCountdown = kTicksToWait;
    }
}

// Messages

void DeviceManager::send(const char* messageId) {
    postMessage(DeviceManagerMessage(messageId));
}

void DeviceManager::send(const char* messageId, Device& device) {
    DeviceManagerMessage message(messageId);
    message.setDeviceIndex(device.getName());
    postMessage(std::move(message));
}

void DeviceManager::postDeviceWasRemoved(Device* device) {
    if (!device)
        return;
    DeviceManagerMessage message(kDeviceWasRemoved);
    message.setDevicePointer(static_cast<FObject*>(device));
    dispatchMessage(std::move(message));
}

Result DeviceManager::postHostMessage(FPtr<IHostAttributeMessage> message) {
    return message && messageListener ? messageListener->notify(message.get()) : kResultOk;
}

void DeviceManager::dispatchHostMessage(FPtr<IHostAttributeMessage> message) {
    if (!message || !messageListener)
        return;
    if (const auto dispatcher = HostServices::create<IHostMessageDispatcher>())
        dispatcher->dispatch(messageListener, message.detach());
}

} // namespace Kestrova::Quarn
