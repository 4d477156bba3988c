// Plays the system's part when a device comes or goes.
#pragma once

#include <cstdint>
#include <string>

namespace Kestrova::Quarn {

inline constexpr uintptr_t kArrival = 0x8000;
inline constexpr uintptr_t kRemoval = 0x8004;

/// Hands an event to every "MessageWindow" of this process, and answers how many took it. Call it on
/// the thread that made them.
int sendDeviceRecord(uintptr_t event, const void* record);

struct DeviceRecord {
    explicit DeviceRecord(const std::u16string& interfaceName) {
        interfaceName.copy(name, std::size(name) - 1);
    }

    uint32_t size = sizeof(DeviceRecord);
    uint32_t deviceType = 5;
    uint32_t reserved = 0;
    uint8_t interfaceClass[16] = {};
    char16_t name[128] = {};
};

inline int sendDeviceEvent(uintptr_t event, const std::u16string& serial) {
    const DeviceRecord record(u"\\\\?\\USB#" + serial + u"#{class}");
    return sendDeviceRecord(event, &record);
}

inline int countListeningWindows() {
    return sendDeviceRecord(kArrival, nullptr);
}

} // namespace Kestrova::Quarn
