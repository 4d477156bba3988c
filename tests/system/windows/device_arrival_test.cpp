// Device events reach the built library through its window, which only this system has.
#include "drivers/device_events.h"
#include "standins/machine.h"
#include "system/driver_host.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include <windows.h>

namespace Kestrova::Quarn {
namespace {

bool isWindowClassRegistered() {
    WNDCLASSW windowClass;
    return GetClassInfoW(GetModuleHandleW(nullptr), L"MessageWindow", &windowClass);
}

void dispatchWindowMessages() {
    for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);)
        DispatchMessageW(&message);
}

/// Loads the library, plugs in a device whose driver is new, and leaves the ending to `end`.
void expectArrivalInAFreshLoad(const std::function<void(IOksaManager&)>& end) {
    ASSERT_FALSE(Standin::Library::isLoaded(QUARN_LIBRARY));
    Standin::Machine machine;
    Standin::MessageLog log;
    const DriverHost client;
    ASSERT_EQ(client.manager->initialize(client.host.context()), kResultOk);
    client.manager->setListener(&log);

    machine.installClassic({QUARN_LOOPBACK_FILE});
    EXPECT_EQ(sendDeviceEvent(kArrival, u"A"), 1);
    client.host.timer().tick();
    EXPECT_EQ(log.take(), std::vector{Standin::Message{"registeredDeviceArrived"}});
    EXPECT_EQ(client.manager->countDrivers(), 1);
    end(*client.manager);
}

TEST(DeviceArrival, IsReportedByEachLoadOfTheLibraryWhichLeavesNoWindowBehind) {
    expectArrivalInAFreshLoad([](IOksaManager& manager) { manager.terminate(); });
    EXPECT_FALSE(isWindowClassRegistered());
    expectArrivalInAFreshLoad([](IOksaManager&) {});
    EXPECT_FALSE(isWindowClassRegistered());
}

TEST(DeviceArrival, AWindowThatAnotherThreadEndedLeavesNoClassBehindOnceItIsGone) {
    const auto endElsewhere = [](IOksaManager& manager) { std::thread([&] { manager.terminate(); }).join(); };
    std::thread([&] {
        // The library is unloaded on the window's thread, which has not dispatched since.
        for (int load = 0; load < 2; ++load) {
            expectArrivalInAFreshLoad(endElsewhere);
            EXPECT_FALSE(isWindowClassRegistered()) << load;
        }

        // It has, and the library is unloaded on yet another thread.
        std::optional<DriverHost> client;
        std::thread([&] { client.emplace(); }).join();
        ASSERT_EQ(client->manager->initialize(client->host.context()), kResultOk);
        endElsewhere(*client->manager);
        EXPECT_TRUE(isWindowClassRegistered());
        dispatchWindowMessages();
        std::thread([&] { client.reset(); }).join();
        EXPECT_FALSE(isWindowClassRegistered());
    }).join();
}

} // namespace
} // namespace Kestrova::Quarn
