#pragma once

#include "base/ptr.h"

#include <quarn/host.h>

namespace Kestrova::Quarn {

/// A message to the client while it is being filled. When the host makes no message object, all of this
/// does nothing, and nothing is delivered.
class DeviceManagerMessage {
public:
    explicit DeviceManagerMessage(const char* id);

    /// Finds the device in the manager's list by its name. False, and no attribute, when it is not there.
    bool setDeviceIndex(const char16_t* deviceName);
    void setDevicePointer(void* device);
    void setReason(const char16_t* text);

    FPtr<IHostAttributeMessage> hostMessage;
};

} // namespace Kestrova::Quarn
