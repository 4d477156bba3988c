/*
 * Turns the system's device events into a queue of registry paths that other threads can poll. The
 * constructor makes a window and subscribes it to one interface class; each event then reaches
 * `onDeviceChange`, which converts its record to a path, drops a repeat and queues the rest. The
 * queue is shared under `queueLock`, while the memory of the last event is kept outside that lock.
 */
#include "drivers/device_change_notifier.h"

#include <algorithm>

namespace Kestrova::Quarn {
namespace {

constexpr Uid kAudioInterfaceClass = Uid::fromWords(0x6994AD04, 0x93EF11D0, 0xA3CC00A0, 0xC9223196);

// The interface  \\?\USB#VID_1234&PID_5678#SERIAL#{class id}
// has the key    System\CurrentControlSet\Enum\USB\VID_1234&PID_5678\SERIAL
constexpr std::u16string_view kInterfacePrefix = u"\\\\?";
constexpr std::u16string_view kDevicesKey = u"System\\CurrentControlSet\\Enum";

} // namespace

DeviceChangeNotifier::DeviceChangeNotifier() {
    createWindow();
    registerNotification();
}

void DeviceChangeNotifier::createWindow() {
    window.emplace(static_cast<DeviceEventReceiver&>(*this));
}

void DeviceChangeNotifier::registerNotification() {
    window->subscribe(kAudioInterfaceClass);
}

int32_t DeviceChangeNotifier::countNotifications() {
    const ScopedLock guard(queueLock);
    return queue.count();
}

DeviceNotification* DeviceChangeNotifier::getNotification(int32_t index) {
    const ScopedLock guard(queueLock);
    return queue.at(index).get();
}

void DeviceChangeNotifier::removeNotification(int32_t index) {
    const ScopedLock guard(queueLock);
    queue.removeAt(index);
}

void DeviceChangeNotifier::onDeviceChange(uintptr_t event, const void* record) {
    const std::optional<std::u16string> path = toRegistryPath(record);
    if (!path)
        return;

    if (event == Platform::kDeviceArrived || event == Platform::kDeviceRemoved) {
        const bool arrived = event == Platform::kDeviceArrived;
        // A path always starts with `kDevicesKey`, so the empty `lastPath` of a new notifier
        // matches nothing and even a first removal is queued.
        if (arrived == lastWasArrival && *path == lastPath)
            return;
        lastWasArrival = arrived;
    }
    lastPath = *path;

    const ScopedLock guard(queueLock);
    queue.add(makeOwned<DeviceNotification>(lastPath, lastWasArrival));
}

std::optional<std::u16string> DeviceChangeNotifier::toRegistryPath(const void* record) {
    using Record = Platform::DeviceInterfaceRecord;
    // The header tells whether the record has the interface layout, so `name` is not touched until
    // the type fits.
    if (!record ||
        static_cast<const Platform::DeviceRecordHeader*>(record)->deviceType != Record::kDeviceType)
        return std::nullopt;

    std::u16string name =
        reinterpret_cast<const char16_t*>(static_cast<const char*>(record) + offsetof(Record, name));
    name.erase(0, kInterfacePrefix.size());
    std::ranges::replace(name, u'#', u'\\');

    const size_t classId = name.rfind(u'{');
    if (classId == name.npos || classId < 2)
        return std::nullopt;
    // In the example above, `\USB\VID_1234&PID_5678\SERIAL\{class id}` is cut one character before
    // the brace, which takes the separator too. The backslash left in front then joins the rest to
    // the key.
    name.resize(classId - 1);
    return name.insert(0, kDevicesKey);
}

} // namespace Kestrova::Quarn
