// The system's notices that a device was plugged in or removed.
#pragma once

#include <quarn/unknown.h>

#include <cstddef>
#include <cstdint>

namespace Kestrova::Platform {

inline constexpr uintptr_t kDeviceArrived = 0x8000;
inline constexpr uintptr_t kDeviceRemoved = 0x8004;

/// How the record of every device event begins.
struct DeviceRecordHeader {
    uint32_t size; ///< Of the whole record, in bytes.
    uint32_t deviceType;
    uint32_t reserved;
};

/// The record of an event that concerns a device interface.
struct DeviceInterfaceRecord {
    static constexpr uint32_t kDeviceType = 5;

    DeviceRecordHeader header;
    Uid interfaceClass;
    char16_t name[1]; ///< Runs on to its terminator.
};
static_assert(sizeof(DeviceInterfaceRecord) == 32 && offsetof(DeviceInterfaceRecord, name) == 28);

class DeviceEventReceiver {
public:
    /// `record` is null, or begins with a `DeviceRecordHeader` and is valid until the call returns.
    virtual void onDeviceChange(uintptr_t event, const void* record) = 0;

protected:
    ~DeviceEventReceiver() = default;
};

/// The hidden window "MessageWindow", which passes the device events that it gets to a receiver.
/// They arrive on the thread that made the window, while that thread dispatches window messages.
class DeviceEventWindow {
public:
    /// When the system refuses a window, no event ever arrives.
    explicit DeviceEventWindow(DeviceEventReceiver& receiver);
    /// Any thread may destroy the window, though not from inside the receiver. Afterwards the
    /// receiver is not being called, and the system holds no address within this library.
    ~DeviceEventWindow();

    DeviceEventWindow(const DeviceEventWindow&) = delete;
    DeviceEventWindow& operator=(const DeviceEventWindow&) = delete;

    /// Asks, once, for the events of one class of device interfaces.
    void subscribe(const Uid& interfaceClass);

    /// A window that another thread ended goes when its own thread next dispatches messages, or when
    /// that thread makes or ends a window or calls this. Once no window is left, the class of the windows
    /// is unregistered at the next of these calls on any thread. The last unloading of the library calls
    /// this, so the class outlives it only when the window's thread has not dispatched since its end and
    /// the unloading comes on another thread.
    static void endAll();

private:
    void* window = nullptr;
    void* subscription = nullptr;
};

} // namespace Kestrova::Platform
