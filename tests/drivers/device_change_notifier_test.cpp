/*
 * Follows a device event from the system to a notifier's queue: how the interface name becomes a
 * registry path, which records and repeats are dropped, and which notifiers hear of it. The tests
 * send events on the thread that made the notifiers, then read and remove entries at the front of
 * the queue. The number of windows that took an event is checked apart from what was queued, as a
 * dropped record still counts as taken.
 */
#include "drivers/device_change_notifier.h"

#include "drivers/device_events.h"
#include "drivers/texts.h"

#include <gtest/gtest.h>

#include <thread>

namespace Kestrova::Quarn {
namespace {

/// Empties the queue into a text such as "+A-B", for the arrival of A and the removal of B.
std::string drain(DeviceChangeNotifier& notifier) {
    std::string queued;
    while (const DeviceNotification* notification = notifier.getNotification(0)) {
        // The path ends in the serial, which is a single character in the tests that use this.
        queued += {notification->arrived ? '+' : '-', static_cast<char>(notification->path.back())};
        notifier.removeNotification(0);
    }
    return queued;
}

// Three characters are cut from the front, so the backslash after the question mark stays. The
// name ends before its last "#{", which is why {a} survives in the second case, and each remaining
// # becomes a backslash. Without a "#{", or with nothing before it, no notification is queued.
TEST(DeviceChangeNotifier, TurnsAnInterfaceNameIntoARegistryPathOrDropsIt) {
    const std::string root = R"(System\CurrentControlSet\Enum)";
    const struct {
        std::u16string name;
        std::string path;
    } cases[] = {{uR"(\\?\USB#VID_1234&PID_5678#SERIAL#{class})", root + R"(\USB\VID_1234&PID_5678\SERIAL)"},
                 {uR"(\\?\BUS#{a}#{class}\wave)", root + R"(\BUS\{a})"},
                 {u"...a#{", root + "a"},
                 {u"...#{class}", ""},
                 {u"...{class}", ""},
                 {u"..{USB#SERIAL", ""},
                 {u"", ""}};
    DeviceChangeNotifier notifier;
    for (const auto& [name, path] : cases) {
        const DeviceRecord record(name);
        ASSERT_EQ(sendDeviceRecord(kArrival, &record), 1);
        const DeviceNotification* notification = notifier.getNotification(0);
        EXPECT_EQ(notification ? narrow(notification->path) : "", path) << narrow(name);
        // Also runs when the name was dropped, so removing from an empty queue has to be harmless.
        notifier.removeNotification(0);
    }
}

TEST(DeviceChangeNotifier, DropsRecordsThatNameNoInterface) {
    DeviceChangeNotifier notifier;
    DeviceRecord volume(uR"(\\?\USB#A#{class})");
    // The name would give a path; the type alone, which is otherwise 5, makes the notifier drop
    // this record.
    volume.deviceType = 2;
    ASSERT_EQ(sendDeviceRecord(kArrival, &volume), 1);
    ASSERT_EQ(sendDeviceRecord(kArrival, nullptr), 1);
    EXPECT_EQ(notifier.countNotifications(), 0);
}

// A repeat has the same direction and the same path, compared with case. Only the latest
// notification counts, so +A is queued again after +B.
TEST(DeviceChangeNotifier, DropsOnlyWhatRepeatsTheLastNotification) {
    // Neither arrival nor removal. As the first event it is expected as a removal (?A gives -A),
    // and right after +B it gives a second +B, not a dropped repeat.
    constexpr uintptr_t kOtherEvent = 0x8006;
    const struct {
        std::string sent, queued;
    } cases[] = {{"+A+A", "+A"},       {"-A-A", "-A"},   {"+A-A+A", "+A-A+A"},
                 {"+A+B+A", "+A+B+A"}, {"+A+a", "+A+a"}, {"?A+B?B?C+C", "-A+B+B+C"}};
    for (const auto& [sent, queued] : cases) {
        DeviceChangeNotifier notifier;
        for (size_t at = 0; at < sent.size(); at += 2)
            sendDeviceEvent(sent[at] == '+'   ? kArrival
                            : sent[at] == '-' ? kRemoval
                                              : kOtherEvent,
                            widen(sent.substr(at + 1, 1)));
        EXPECT_EQ(drain(notifier), queued) << sent;
    }
}

TEST(DeviceChangeNotifier, EachHasAWindowThatAnyThreadCanEnd) {
    auto first = std::make_unique<DeviceChangeNotifier>();
    auto second = std::make_unique<DeviceChangeNotifier>();
    EXPECT_EQ(sendDeviceEvent(kArrival, u"A"), 2);

    first.reset();
    EXPECT_EQ(sendDeviceEvent(kArrival, u"B"), 1);
    EXPECT_EQ(drain(*second), "+A+B");

    // Once the thread is joined the window must be gone, so the next event finds no taker.
    std::thread([&] { second.reset(); }).join();
    EXPECT_EQ(sendDeviceEvent(kArrival, u"C"), 0);
}

} // namespace
} // namespace Kestrova::Quarn
