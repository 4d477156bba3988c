#include "drivers/driver_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

namespace Kestrova::Quarn {
namespace {

// The system undoes the load of a library whose initialisation throws, and its loader stays free.
TEST_F(DriverList, AModuleThatThrowsWhileItLoadsIsNeverListedAndHoldsUpNoOtherLoad) {
    machine.installModule(QUARN_MODULE_THAT_THROWS_WHILE_LOADING, "a.dll");
    machine.installModule(QUARN_MODULE_THAT_RAISES_WHILE_LOADING, "b.dll");
    installModule("c.dll");
    machine.installClassic({.server = QUARN_LOOPBACK_FILE, .description = "Classic"});
    list.scan();
    list.rescan();
    EXPECT_EQ(names(), (Names{"c.dll", "Classic"}));
    OksaDriverList next;
    next.scan();
    ASSERT_EQ(namesIn(next), (Names{"c.dll", "Classic"}));
    EXPECT_TRUE(owned(next.createDriverInstance(0)));

    // A classic driver's server is loaded by the thread that opens the driver.
    auto opened = std::async(std::launch::async, [&] {
        IOksaDriver* driver = next.createDriverInstance(1);
        next.releaseDriverInstance(driver);
        return driver != nullptr;
    });
    if (opened.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        // The waiting thread could be joined no more than the process could end in good order.
        std::fputs("A load on another thread waits for ever.\n", stderr);
        std::_Exit(EXIT_FAILURE);
    }
    EXPECT_TRUE(opened.get());
}

} // namespace
} // namespace Kestrova::Quarn
