/*
 * Obtains a message object from the host, sets its id and lets the setters add attributes before
 * the manager delivers it. Each setter checks for the object first.
 */
#include "devices/manager/device_manager_message.h"

#include "devices/manager/device_manager.h"
#include "drivers/host_services.h"

namespace Kestrova::Quarn {

DeviceManagerMessage::DeviceManagerMessage(const char* id)
    : hostMessage(HostServices::create<IHostAttributeMessage>()) {
    if (hostMessage)
        hostMessage->setId(id);
}

bool DeviceManagerMessage::setDeviceIndex(const char16_t* deviceName) {
    // Without a manager the index is -1, just as for an unknown name. Index 0 is a valid device.
    const int32_t index = DeviceManager::instance ? DeviceManager::instance->indexOfDevice(deviceName) : -1;
    if (!hostMessage || index < 0)
        return false;
    hostMessage->setInt(kDeviceIndex, index);
    return true;
}

void DeviceManagerMessage::setDevicePointer(void* device) {
    if (hostMessage)
        hostMessage->setPointer(kDevicePointer, device);
}

void DeviceManagerMessage::setReason(const char16_t* text) {
    if (hostMessage)
        hostMessage->setString(kReason, text);
}

} // namespace Kestrova::Quarn
