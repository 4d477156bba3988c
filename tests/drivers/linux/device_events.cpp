/*
 * Passes each event on to the platform layer, which answers how many windows took it.
 */
#include "drivers/device_events.h"

#include "platform/linux/machine.h"

namespace Kestrova::Quarn {

int sendDeviceRecord(uintptr_t event, const void* record) {
    return Platform::deliverDeviceEvent(event, record);
}

} // namespace Kestrova::Quarn
