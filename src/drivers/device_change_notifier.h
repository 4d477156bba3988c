// Notices that an audio device was plugged in or removed.
#pragma once

#include "base/array.h"
#include "base/object.h"
#include "base/ptr.h"
#include "base/thread/lock.h"
#include "platform/device_events.h"

#include <optional>
#include <string>

namespace Kestrova::Quarn {

class DeviceNotification : public FObject {
public:
    QUARN_CLASS_NAME("DeviceNotification", FObject);

    DeviceNotification(std::u16string path, bool arrived) : path(std::move(path)), arrived(arrived) {}

    const std::u16string path; ///< The device's key in the registry.
    const bool arrived;
};

/// Queues the system's events for audio devices. They come in on the thread that made the notifier,
/// while that thread dispatches window messages. Any thread may empty the queue or destroy the notifier.
class DeviceChangeNotifier final : private Platform::DeviceEventReceiver {
public:
    DeviceChangeNotifier();

    int32_t countNotifications();
    /// Valid until it is removed; null outside the queue.
    DeviceNotification* getNotification(int32_t index);
    void removeNotification(int32_t index);

    /// Drops an arrival or a removal that repeats the last notification, since a device sends one for
    /// each of its interfaces. Any other event counts as of the same kind as the last.
    void onDeviceChange(uintptr_t event, const void* record) override;

    /// Gives back to the system what the notifiers of this load left there: a window that another
    /// thread ended, and the class of the windows. For the last unloading, and no harm elsewhere.
    static void tidyUp() { Platform::DeviceEventWindow::endAll(); }

    /// The registry key of the device whose interface a record names.
    static std::optional<std::u16string> toRegistryPath(const void* record);

private:
    void createWindow();
    void registerNotification();

    // Only the window's thread touches these two.
    std::u16string lastPath;
    bool lastWasArrival = false;

    FLock queueLock;
    FArray<FPtr<DeviceNotification>> queue;

    /// Last, so that it goes first: no event reaches a notifier that is half gone.
    std::optional<Platform::DeviceEventWindow> window;
};

} // namespace Kestrova::Quarn
