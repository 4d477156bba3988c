#include "platform/device_events.h"

#include "platform/linux/machine.h"

#include <mutex>
#include <vector>

namespace Kestrova::Platform {
namespace {

/// Held while a receiver is called, and while the list changes.
std::mutex subscribersLock;
std::vector<DeviceEventReceiver*> subscribers;

} // namespace

// There are no windows here: the receiver itself stands for one.

DeviceEventWindow::DeviceEventWindow(DeviceEventReceiver& receiver) : window(&receiver) {}

DeviceEventWindow::~DeviceEventWindow() {
    const std::lock_guard guard(subscribersLock);
    std::erase(subscribers, subscription);
}

void DeviceEventWindow::endAll() {}

void DeviceEventWindow::subscribe(const Uid&) {
    const std::lock_guard guard(subscribersLock);
    subscription = subscribers.emplace_back(static_cast<DeviceEventReceiver*>(window));
}

int deliverDeviceEvent(uintptr_t event, const void* record) {
    const std::lock_guard guard(subscribersLock);
    for (DeviceEventReceiver* receiver : subscribers)
        receiver->onDeviceChange(event, record);
    return static_cast<int>(subscribers.size());
}

} // namespace Kestrova::Platform
