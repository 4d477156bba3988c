/*
 * Checks the two ways a device can offer monitoring: by commands sent to the driver, and by an
 * extension interface that comes from the driver or from a component of the host. The device looks
 * for them when it opens and again at a start while one is still missing, so tests change what is
 * on offer and then call restart(). The call log shows what was asked, and an empty log shows that
 * the wrapper answered by itself. HostedMonitoring adds the host and checks at the end that
 * nothing is still held.
 */
#include "drivers/host_services.h"
#include "drivers/scripted_driver.h"
#include "standins/host.h"

#include <cmath>
#include <functional>

namespace Kestrova::Quarn {
namespace {

constexpr int32_t kRefuse = ScriptedDriver::kRefuse;

struct Monitoring : WrapperTest {
    using Range = std::optional<std::pair<float, float>>;

    Range gainRange() const {
        std::pair<float, float> range;
        return device->getMonitorGainRange(&range.first, &range.second) ? Range(range) : std::nullopt;
    }

    /// How many of the four operations that either kind of monitoring serves answer true.
    int yesesFor(int32_t channel) {
        // Adding the bools counts the true ones, from 0 to 4.
        return device->canChannelMonitor(true, channel) + device->isChannelMonitorEnabled(true, channel) +
               device->setChannelMonitorEnabled(true, channel, true) + device->canMonitorRoute(0, channel);
    }

    Calls restart() {
        EXPECT_TRUE(device->stop());
        // The stop belongs to the preparation, so its call is dropped and just those made by start
        // are returned.
        driver->takeCalls();
        EXPECT_TRUE(device->start());
        return driver->takeCalls();
    }
};

TEST_F(Monitoring, WhatIsMissingIsLookedForAtEachStart) {
    open();
    EXPECT_EQ(gainRange(), std::nullopt);
    EXPECT_EQ(yesesFor(0), 0);
    EXPECT_FALSE(device->setDirectMonitor(0, 0, 1, true, 0));

    // Command 9 is still not accepted, so command 3 is tried after it. That command carries a
    // monitor record, and 0x20000000 with state 0 is a gain of 1, switched off.
    driver->answers["command 3"] = kOksaCommandDone;
    EXPECT_EQ(restart(), (Calls{"start", "command 9", "command 3"}));
    EXPECT_EQ(driver->monitor.gain, 0x20000000);
    EXPECT_EQ(driver->monitor.state, 0);
    EXPECT_EQ(gainRange(), Range({0, 4}));

    driver->optionalInterfaces = {IOksaDriverExtension::iid};
    // An extension that refuses its gain range is not taken up, but the next start asks it again.
    driver->answers["getGainRange"] = kRefuse;
    EXPECT_EQ(restart(), (Calls{"start", "getGainRange"}));
    EXPECT_FALSE(device->hasExtensionMonitoring());

    driver->answers.erase("getGainRange");
    restart();
    EXPECT_TRUE(device->hasExtensionMonitoring() && device->isDirectMonitorSupported());
    EXPECT_EQ(gainRange(), Range({0.25f, 2}));
    // With both kinds found, a start has nothing left to look for.
    EXPECT_EQ(restart(), Calls{"start"});
}

TEST_F(Monitoring, DirectMonitoringServesEveryChannelWithoutACall) {
    driver->answers["command 9"] = kOksaCommandDone;
    open();
    EXPECT_EQ(yesesFor(5), 4);
    EXPECT_EQ(yesesFor(-1), 0);

    // The 7 shows that result is left alone, both by the empty list, which succeeds, and by the
    // refused calls.
    uint64_t result = 7;
    const OksaMonitorRoute route{};
    EXPECT_TRUE(device->setMonitorRoutes(nullptr, 0, &result));
    EXPECT_FALSE(device->setMonitorRoutes(&route, 1, &result) || device->queryMonitorRoute(0, 0, &result) ||
                 device->setMonitoringEnabled(true) || device->isMonitoringEnabled() ||
                 device->setExtensionActive(true));
    EXPECT_EQ(result, 7u);
    EXPECT_EQ(driver->takeCalls(), Calls{});
}

TEST_F(Monitoring, DirectGainAndPanRoundUpAndSaturate) {
    const struct {
        // Gain is the value times 2^29 and pan the value times 2^31, rounded up and held within
        // int32_t. 0.5 gives 2^28 and 2^30; 1e-30 rounds up to 1; a pan of 1 would be 2^31, one
        // too many, and becomes INT32_MAX.
        double value;
        int32_t gain, pan;
    } cases[] = {{0, 0, 0},
                 {1e-30, 1, 1},
                 {0.5, 0x10000000, 0x40000000},
                 {1, 0x20000000, INT32_MAX},
                 {std::nextafter(4.0, 0.0), INT32_MAX, INT32_MAX},
                 {8, INT32_MAX, INT32_MAX},
                 {INFINITY, INT32_MAX, INT32_MAX},
                 {-1e10, INT32_MIN, INT32_MIN}};
    driver->answers["command 3"] = kOksaCommandDone;
    open();
    for (const auto& [value, gain, pan] : cases) {
        ASSERT_TRUE(device->setDirectMonitor(3, 4, value, true, value));
        const OksaInputMonitor& sent = driver->monitor;
        EXPECT_EQ(std::tuple(sent.input, sent.output, sent.gain, sent.state, sent.pan),
                  std::tuple(3, 4, gain, 1, pan))
            << value;
    }

    driver->takeCalls();
    // NaN has no place in that range, so either one is refused before the driver is called.
    EXPECT_FALSE(device->setDirectMonitor(0, 0, NAN, true, 0) ||
                 device->setDirectMonitor(0, 0, 1, true, NAN));
    EXPECT_EQ(driver->takeCalls(), Calls{});
}

TEST_F(Monitoring, AnExtensionIsAskedAndOnlyItsOwnYesCounts) {
    driver->optionalInterfaces = {IOksaDriverExtension::iid};
    open();
    uint64_t result = 0;
    // The middle field is the answer that counts as a yes: 1 for questions, 0 for calls that
    // report success. An answer of 2 is therefore false in each row.
    const struct {
        const char* call;
        int32_t yes;
        std::function<bool()> operation;
    } cases[] = {
        {"isMonitoring", 1, [&] { return device->isMonitoringEnabled(); }},
        {"setMonitoring 1", 0, [&] { return device->setMonitoringEnabled(true); }},
        {"activate", 0, [&] { return device->setExtensionActive(true); }},
        {"deactivate", 0, [&] { return device->setExtensionActive(false); }},
        {"canChannelMonitor 1 2", 1, [&] { return device->canChannelMonitor(true, 2); }},
        {"isChannelMonitorEnabled 0 2", 1, [&] { return device->isChannelMonitorEnabled(false, 2); }},
        {"setChannelMonitorEnabled 1 2 0", 0,
         [&] { return device->setChannelMonitorEnabled(true, 2, false); }},
        {"canMonitorRoute 2 3", 1, [&] { return device->canMonitorRoute(2, 3); }},
        {"queryMonitorRoute 2 3", 0, [&] { return device->queryMonitorRoute(2, 3, &result); }}};
    for (const auto& [call, yes, operation] : cases) {
        for (const int32_t answer : {0, 1, 2}) {
            driver->answers[call] = answer;
            EXPECT_EQ(operation(), answer == yes) << call;
            EXPECT_EQ(driver->takeCalls(), Calls{call});
        }
    }

    // Negative channels and a null result are refused without asking the extension.
    EXPECT_EQ(yesesFor(-1), 0);
    EXPECT_FALSE(device->queryMonitorRoute(-1, 0, &result) || device->queryMonitorRoute(0, 0, nullptr));
    EXPECT_EQ(driver->takeCalls(), Calls{});
}

TEST_F(Monitoring, AnExtensionTakesAListOfRoutesAndLeavesAResult) {
    driver->optionalInterfaces = {IOksaDriverExtension::iid};
    open();
    const OksaMonitorRoute routes[] = {{0, 1, 0.5f}, {1, 0, 2}};
    uint64_t result = 0;
    EXPECT_FALSE(device->setMonitorRoutes(routes, 2, nullptr) ||
                 device->setMonitorRoutes(nullptr, 2, &result));
    driver->answers["setMonitorRoutes"] = kRefuse;
    EXPECT_FALSE(device->setMonitorRoutes(routes, 2, &result));
    EXPECT_EQ(result, 0u);

    driver->answers.clear();
    EXPECT_TRUE(device->setMonitorRoutes(routes, 2, &result));
    // The low half has its top bit set and the high half is not zero, so a result cut to 32 bits
    // or joined with a sign would differ.
    EXPECT_EQ(result, 0x1'8000'0002u);
    ASSERT_EQ(driver->routes.size(), 2u);
    EXPECT_EQ(driver->routes[1].gain, 2);
}

/// The host has a component that bears the driver's name.
struct HostedMonitoring : Monitoring {
    HostedMonitoring() {
        HostServices::setObjectFactory(queryAs<IHostObjectFactory>(host.context()));
        // The component is found by the driver's name. Whoever asks gets a reference of its own
        // and must give it back, as TearDown expects just the fixture's to remain.
        host.addComponent("OKSA3", driver->name, [this] {
            component->addRef();
            return component->unknown();
        });
    }

    void TearDown() override {
        // The device goes first, because it hands its extension back through the host, which
        // HostServices must still know.
        device.reset();
        HostServices::clear();
        EXPECT_EQ(component->references(), 1u);
        EXPECT_EQ(host.liveObjects(), 0);
        EXPECT_EQ(host.contextReferences(), 0);
    }

    Standin::Host host{nullptr, Standin::Host::Ticks::byHand};
    const Standin::Ref<ScriptedDriver> component{new ScriptedDriver};
};

TEST_F(HostedMonitoring, TheHostsExtensionServesADriverWithoutOne) {
    open();
    EXPECT_FALSE(device->hasExtensionMonitoring());
    EXPECT_EQ(host.unloadedComponents(), 1) << "a component that is no extension is handed back";

    component->optionalInterfaces = {IOksaDriverExtension::iid};
    // The component now has the interface and the driver still lacks it, so this start loads the
    // component again.
    restart();
    EXPECT_TRUE(device->setMonitoringEnabled(true));
    EXPECT_EQ(component->takeCalls(), (Calls{"getGainRange", "setMonitoring 1"}));
    device.reset();
    EXPECT_EQ(host.unloadedComponents(), 2);
}

TEST_F(HostedMonitoring, AComponentThatThrowsWhenAskedIsNoExtension) {
    component->optionalInterfaces = {IOksaDriverExtension::iid};
    component->queriesThrow = true;
    ASSERT_NO_THROW(open());
    EXPECT_FALSE(device->hasExtensionMonitoring());
    // A component whose query throws must still be unloaded.
    EXPECT_EQ(host.unloadedComponents(), 1);
}

TEST_F(HostedMonitoring, AComponentThatThrowsWhenLetGoOfStillServes) {
    component->optionalInterfaces = {IOksaDriverExtension::iid};
    component->nextReleaseThrows = true;
    ASSERT_NO_THROW(open());
    EXPECT_TRUE(device->hasExtensionMonitoring());
    // The flag is clear again, so the throwing release did happen while opening.
    EXPECT_FALSE(component->nextReleaseThrows);
    device.reset();
    EXPECT_EQ(host.unloadedComponents(), 1);
}

TEST_F(HostedMonitoring, TheDriversOwnExtensionComesFirstAndAlsoGoesBackThroughTheHost) {
    driver->optionalInterfaces = component->optionalInterfaces = {IOksaDriverExtension::iid};
    open();
    // The component is not asked for anything; the one unload below is that of the driver's own
    // extension.
    EXPECT_EQ(component->takeCalls(), Calls{});
    device.reset();
    EXPECT_EQ(host.unloadedComponents(), 1);
}

} // namespace
} // namespace Kestrova::Quarn
