// Monitoring inside the interface: through the driver's extension, and through its own command.
#include "system/control_support.h"

#include <cmath>
#include <sstream>

namespace Kestrova::Quarn {
namespace {

using Routes = std::vector<std::string>;

class Monitoring : public ControlTest {
protected:
    Monitoring() {
        // Three inputs and four outputs give two output pairs, 0 with 1 and 2 with 3, and an input
        // more than one pair would need.
        driver.configure([](auto& settings) { settings.setChannels(3, 4); });
    }

    // Only puts the gain in the queue. The driver hears of it at the next apply().
    Result queue(int32_t input, int32_t output, float gain) {
        return manager.setMonitorGain(rig.input(input), rig.output(output), gain);
    }

    Result apply() { return manager.applyMonitoring(&result); }

    /// What either kind of monitoring was told since the last taking.
    Routes takeRoutes() {
        const Standin::LoopbackRecords records = driver.records();
        driver.clearRecords();
        Routes routes;
        // Writes a route as "input>output gain" and appends whatever else is given. With three
        // digits of precision, 0.70711 becomes 0.707.
        const auto add = [&](const auto& route, double gain, const auto&... rest) {
            std::ostringstream text;
            text.precision(3);
            text << route.input << '>' << route.output << ' ' << gain;
            ((text << rest), ...);
            routes.push_back(text.str());
        };
        for (const OksaMonitorRoute& route : records.routes)
            add(route, route.gain);
        // Both numbers are fixed point. A gain of 0x20000000 is 2 to the 29th and reads as 1; a
        // pan of 0x7FFFFFFF is just short of 2 to the 31st and rounds to 1.
        for (const OksaInputMonitor& route : records.inputMonitors)
            add(route, route.gain / 0x1p29, route.state ? " on, pan " : " off, pan ", route.pan / 0x1p31);
        return routes;
    }

    std::pair<float, float> gainRange() {
        std::pair<float, float> range;
        EXPECT_EQ(rig.device->getGainRange(&range.first, &range.second), kResultOk);
        return range;
    }

    // Starts at a value that no test expects, so a 0 read later was really written by
    // applyMonitoring.
    int64_t result = -1;
};

TEST_F(Monitoring, IsRefusedByADriverWithoutIt) {
    // The place for the result is required, even with no device to ask.
    EXPECT_EQ(manager.applyMonitoring(nullptr), kResultFalse);
    EXPECT_EQ(apply(), kResultOk) << "without a device";
    EXPECT_EQ(result, 0);

    IDevice& device = rig.open();
    EXPECT_FALSE(device.isMonitoringSupported() || rig.input(0)->isMonitorCapable());
    EXPECT_EQ(device.setMonitoringEnabled(true), kResultFalse);
    EXPECT_EQ(rig.input(0)->setMonitorEnabled(true), kResultFalse);
    EXPECT_EQ(queue(0, 0, 1), kResultFalse);
    EXPECT_EQ(apply(), kResultFalse);
}

TEST_F(Monitoring, DirectMonitoringThatShowsOnlyAtAStartWorks) {
    rig.open();
    // Set after the device was opened, so the support was not there to be found at that time and
    // has to be noticed by the start.
    driver.configure([](auto& settings) { settings.directMonitoring = Support::answersProbe; });
    ASSERT_EQ(manager.start(), kResultOk);
    takeRoutes();

    EXPECT_EQ(rig.input(2)->setMonitorEnabled(true), kResultOk);
    EXPECT_EQ(rig.output(3)->setMonitorEnabled(true), kResultOk);
    queue(2, 3, 1);
    EXPECT_EQ(apply(), kResultOk);
    // Output 3 is the right side of the pair that begins at output 2, hence "2>2" with the pan
    // fully to the right.
    EXPECT_EQ(takeRoutes(), Routes{"2>2 1 on, pan 1"});
}

class ExtensionMonitoring : public Monitoring {
protected:
    ExtensionMonitoring() {
        driver.configure([](auto& settings) {
            // The result needs more than 32 bits, so a cut to 32 on its way to the caller would
            // show as 2.
            settings.monitoring = {.offered = true, .maximumGain = 2, .routesResult = 0x1'0000'0002};
        });
        // The ports stay inactive here. Routes of the extension depend on the monitoring switch of
        // each port instead.
        rig.open(false);
        for (IPort* const port : {rig.input(1), rig.output(2), rig.output(3)})
            EXPECT_EQ(port->setMonitorEnabled(true), kResultOk);
    }
};

TEST_F(ExtensionMonitoring, SendsTheQueuedRoutesAsOneList) {
    EXPECT_EQ(gainRange(), std::pair(0.f, 2.f));
    EXPECT_TRUE(manager.canMonitor(rig.input(1), rig.output(2)));
    EXPECT_FALSE(manager.canMonitor(rig.input(0), rig.output(2)));
    // Output 0 was not enabled for monitoring, so the route is refused when it is queued, not when
    // it is applied.
    EXPECT_EQ(queue(1, 0, 1), kResultFalse);
    EXPECT_EQ(queue(1, 3, 0.5f), kResultOk);
    EXPECT_EQ(queue(1, 2, -1.5f), kResultOk);
    EXPECT_EQ(takeRoutes(), Routes{});

    EXPECT_EQ(apply(), kResultOk);
    EXPECT_EQ(result, 0x1'0000'0002);
    EXPECT_EQ(calls(Call::setMonitorRoutes), 1);
    // The order is that of the queue, not of the channels, and the negative gain goes through with
    // its sign.
    EXPECT_EQ(takeRoutes(), (Routes{"1>3 0.5", "1>2 -1.5"}));
    EXPECT_EQ(apply(), kResultFalse) << "nothing is queued";

    OksaMonitorRoute info{};
    EXPECT_EQ(manager.queryMonitor(rig.input(1), rig.output(3), &info), kResultOk);
    EXPECT_EQ(info.gain, 0.5f);
}

TEST_F(ExtensionMonitoring, PassesOnItsRefusals) {
    fail(rig, {Call::setChannelMonitorEnabled, Call::setMonitoring, Call::setMonitorRoutes,
               Call::queryMonitorRoute, Call::canMonitorRoute});
    OksaMonitorRoute info{};
    EXPECT_EQ(rig.input(1)->setMonitorEnabled(false), kResultFalse);
    EXPECT_EQ(rig.device->setMonitoringEnabled(true), kResultFalse);
    EXPECT_FALSE(rig.device->isMonitoringEnabled() || manager.canMonitor(rig.input(1), rig.output(2)));
    EXPECT_EQ(manager.queryMonitor(rig.input(1), rig.output(2), &info), kResultFalse);
    // Queueing succeeds in spite of the refusals, because the driver is not asked before apply().
    EXPECT_EQ(queue(1, 2, 1), kResultOk);
    EXPECT_EQ(apply(), kResultFalse);

    fail(rig, {});
    // With the refusals lifted, a route still in the queue would be sent now.
    apply();
    EXPECT_EQ(takeRoutes(), Routes{}) << "a refused route is not kept";
}

TEST_F(ExtensionMonitoring, EndsItsRoutesWithTheDriverAndKeepsTheSwitch) {
    EXPECT_EQ(rig.device->setMonitoringEnabled(true), kResultOk);
    manager.resetDevice(rig.device.get());
    // No gain was ever set here. The reset still sends a zero for the enabled input 1 with each of
    // the enabled outputs 2 and 3.
    EXPECT_EQ(takeRoutes(), (Routes{"1>2 0", "1>3 0"}));
    EXPECT_TRUE(rig.device->isMonitoringEnabled());
    EXPECT_FALSE(rig.input(1)->isMonitorEnabled()) << "the new extension has the last word";
}

class DirectMonitoring : public Monitoring {
protected:
    DirectMonitoring() {
        driver.configure([](auto& settings) { settings.directMonitoring = Support::answersProbe; });
        rig.open();
        // Makes the channels active, as the driver's own command counts active channels only.
        manager.applyPortActivations();
    }

    Routes route(int32_t input, int32_t output, float gain) {
        EXPECT_EQ(queue(input, output, gain), kResultOk);
        EXPECT_EQ(apply(), kResultOk);
        return takeRoutes();
    }

    void deactivate(std::initializer_list<IPort*> ports) {
        for (IPort* const port : ports)
            port->setActive(false);
        manager.applyPortActivations();
    }
};

// The driver's command takes one gain and one pan for an input and a pair of outputs. Two gains,
// left and right, have to be turned into these, and the library must remember the one that is not
// being changed.
TEST_F(DirectMonitoring, TurnsAPairOfGainsIntoGainAndPan) {
    EXPECT_EQ(gainRange(), std::pair(0.f, 4.f));
    EXPECT_FALSE(rig.device->isMonitoringEnabled());
    EXPECT_EQ(rig.device->setMonitoringEnabled(true), kResultOk);
    EXPECT_TRUE(rig.device->isMonitoringEnabled());

    EXPECT_EQ(route(0, 0, 0.5f), Routes{"0>0 0.5 on, pan 0"});
    // Left 0.5 and right 0.5 meet in the middle, where each side gets 0.707 of the gain: 0.707 *
    // 0.707 = 0.5. The minus sign has no place in a pan and is lost.
    EXPECT_EQ(route(0, 1, -0.5f), Routes{"0>0 0.707 on, pan 0.5"});
    EXPECT_EQ(route(1, 1, 0.25f), Routes{"1>0 0.25 on, pan 1"});
    // Left 1 and right 0.25. From full left to the middle the sides change in straight lines: at
    // 0.16 the left gets 1 - 0.586 * 0.16 = 0.906 and the right 1.414 * 0.16 = 0.226. Times 1.103,
    // printed as 1.1, that is 1 and 0.25.
    EXPECT_EQ(route(1, 0, 1), Routes{"1>0 1.1 on, pan 0.16"});
    EXPECT_EQ(route(1, 2, 0), Routes{"1>2 0 off, pan 0"});
    EXPECT_EQ(result, 0);

    manager.resetDevice(rig.device.get());
    EXPECT_TRUE(takeRoutes().back().starts_with("2>2 0 off"));
    // Had the left gain of 0.5 outlived the reset, this would read 0.707 with a pan of 0.5.
    EXPECT_EQ(route(0, 1, 0.5f), Routes{"0>0 0.5 on, pan 1"}) << "the gains went with the driver";
}

TEST_F(DirectMonitoring, CountsOnlyActiveChannels) {
    deactivate({rig.input(0), rig.output(2)});
    // Input 2 is the second active one, so it becomes 1. Two active outputs come before the pair
    // of 2 and 3, so the pair becomes 2. Output 3 stays the right side although its neighbour is
    // inactive.
    EXPECT_EQ(route(2, 3, 0.5f), Routes{"1>2 0.5 on, pan 1"});

    queue(0, 0, 1);
    queue(1, 2, 1);
    queue(1, 0, 1);
    // Two of the three routes touch an inactive channel, which makes the answer kResultFalse. The
    // good one is sent all the same, with input 1 counted as 0.
    EXPECT_EQ(apply(), kResultFalse);
    EXPECT_EQ(takeRoutes(), Routes{"0>0 1 on, pan 0"});
}

TEST_F(DirectMonitoring, EndsARouteBeforeItsChannelIsDeactivated) {
    route(0, 0, 1);
    route(1, 2, 1);
    route(1, 3, 0.5f);
    route(2, 1, 1);
    deactivate({rig.input(0), rig.output(2)});
    // The channels still have their old numbers, so this was sent before the change. Input 0 is
    // turned off; input 1 loses its left gain of 1 and keeps 0.5 on the right; input 2 is not
    // touched.
    EXPECT_EQ(takeRoutes(), (Routes{"0>0 0 off, pan 0", "1>2 0.5 on, pan 1"}));
}

TEST_F(DirectMonitoring, RefusesWhatIsNoRoute) {
    // These references keep the ports alive after their device is closed, so that they can be
    // offered as strangers below.
    const auto closedInput = Standin::query<IPort>(rig.input(0));
    const auto closedOutput = Standin::query<IPort>(rig.output(0));
    // Moving the device out keeps it alive and leaves rig.device free for the one opened next.
    const auto closed = std::move(rig.device);
    manager.closeDevice(closed.get());
    rig.open();
    manager.applyPortActivations();
    takeRoutes();

    IPort* const input = rig.input(2);
    IPort* const output = rig.output(3);
    const std::pair<IPort*, IPort*> pairs[] = {
        {output, input},
        {input, input},
        {output, output},
        {input, nullptr},
        {nullptr, output},
        {closedInput.get(), output},
        {closedInput.get(), closedOutput.get()},
    };
    for (const auto& [from, to] : pairs) {
        EXPECT_FALSE(manager.canMonitor(from, to));
        EXPECT_EQ(manager.setMonitorGain(from, to, 1), kResultFalse);
    }
    // The same two ports in the right order are accepted, so the refusals above are due to the
    // pairing.
    EXPECT_TRUE(manager.canMonitor(input, output));
    // Comparisons with NaN are false, so a check for too small or too large would let it pass.
    EXPECT_EQ(manager.setMonitorGain(input, output, NAN), kResultFalse);
    EXPECT_EQ(apply(), kResultFalse);
    EXPECT_EQ(takeRoutes(), Routes{});
}

} // namespace
} // namespace Kestrova::Quarn
