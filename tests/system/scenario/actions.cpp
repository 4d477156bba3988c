/*
 * Holds the random actions of a scenario and draws among them by weight. An action gets the studio
 * and the random source, picks its own arguments and acts on the driver, the client or the
 * manager, at times with no device or port at hand. What the manager answers is not checked here.
 * Actions that post work to the hardware draw their numbers first, so the posted closures do not
 * touch the random source.
 */
#include "system/scenario/actions.h"

#include <span>

namespace Kestrova::Quarn::Scenario {
namespace {

using Standin::Call;
using Pace = Hardware::Pace;
using Place = Client::Place;

/// Null when there is none.
Standin::Ref<IPort> somePort(Studio& studio, Random& random, PortDirection direction) {
    const Studio::Device device = studio.someDevice(random);
    // A missing device counts as one without ports, so `below` is asked only for a positive count
    // and a null device is not touched.
    const int32_t count = device ? device->getPortCount(direction) : 0;
    return Standin::query<IPort>(count > 0 ? device->getPort(direction, random.below(count)) : nullptr);
}

Standin::Ref<IPort> somePort(Studio& studio, Random& random) {
    return somePort(studio, random, random.pick({PortDirection::input, PortDirection::output}));
}

/// The driver does not support the first.
double someRate(Random& random) {
    return random.pick({kLowestRate, 44100.0, 48000.0, kHighestRate});
}

/// Any but the call for the position, whose failure is an outage.
Call someCall(Random& random) {
    using enum Call;
    // Half the draws are among all calls, which needs the values of `Call` to run from 0 to
    // `kCallCount - 1`. The other half are among the five named here, which are thus drawn more
    // often than the rest.
    const Call call = random.coin() ? static_cast<Call>(random.below(Standin::kCallCount))
                                    : random.pick({init, start, stop, createBuffers, getSampleRate});
    return call == getSamplePosition ? create : call;
}

int32_t someFlood(Random& random) {
    return random.pick({1, 2, 500});
}

// The driver

void stallDriver(Studio& studio, Random& random) {
    const int32_t periods = random.oneIn(6) ? random.between(20, 1000) : random.between(1, 5);
    studio.hardware.post([&studio, periods] { studio.driver.stall(periods); });
}

void jump(Studio& studio, Random& random) {
    // The type is named because the values differ in type. The largest jump is 5 × 2^40 =
    // 5,497,558,138,880 frames, and 2^31 is one more than a signed 32-bit position can hold; a
    // factor of 0 leaves the position alone.
    const int64_t size = random.pick<int64_t>({1, studio.manager->getBlockSize(), 1LL << 31, 1LL << 40});
    const int64_t frames = size * random.between(-5, 5);
    studio.hardware.post([&studio, frames] { studio.driver.jump(frames); });
}

void repeat(Studio& studio, Random&) {
    studio.hardware.post([&studio] { studio.driver.repeat(); });
}

void shiftTime(Studio& studio, Random& random) {
    studio.driver.shiftTime(random.between(-20'000'000, 20'000'000));
}

void floodRequests(Studio& studio, Random& random) {
    const OksaMessage request = random.pick({OksaMessage::latenciesChanged, OksaMessage::overload});
    // Set before the request goes out, so that whoever answers it by asking for the latencies
    // finds the new figure.
    studio.driver.configure([&](auto& settings) { settings.extraInputLatency = random.between(0, 100); });
    studio.driver.send(request, 0, someFlood(random));
}

void changeDriverRate(Studio& studio, Random& random) {
    const double rate = someRate(random);
    if (random.coin()) {
        studio.driver.changeSampleRate(rate);
        return;
    }
    constexpr uint32_t kUntilTheRateWatchMs = 1501;
    studio.driver.configure([rate](auto& settings) { settings.sampleRate = rate; });
    // A silent change sends no report, so the clock is moved far enough for the manager's own
    // watch to look.
    studio.host.timer().advance(kUntilTheRateWatchMs);
}

void failCall(Studio& studio, Random& random) {
    // Adds to the faults already set and takes none away, so failing calls can pile up over a
    // scenario.
    studio.driver.misbehave([call = someCall(random)](auto& faults) { faults.failing.insert(call); });
}

void beginOutage(Studio& studio, Random& random) {
    using enum Hardware::Outage;
    const auto outage = random.pick({vanished, noPosition, throwing});
    studio.hardware.beginOutage(outage, random.between(1, 20));
}

void requestReset(Studio& studio, Random& random) {
    if (random.coin())
        studio.hardware.changeLayout();
    studio.driver.send(OksaMessage::resetRequest, 0, someFlood(random));
}

void unplug(Studio& studio, Random& random) {
    // One time in three the reset is asked for directly while the device is gone; otherwise a tick
    // gives the manager the chance to act on the request.
    studio.hardware.whileUnplugged([&] {
        studio.driver.send(OksaMessage::resetRequest);
        if (random.oneIn(3))
            studio.manager->resetDevice(studio.manager->getDevice(0));
        else
            studio.host.timer().tick();
    });
}

/// Rarely, since it sits out the whole time limit of the drain.
void stopUnplugged(Studio& studio, Random& random) {
    // With weight 1 of 52 in a table that a storm uses half the time, the stop happens about once
    // in 2 × 52 × 20 = 2,080 storm draws.
    if (random.oneIn(20))
        studio.hardware.whileUnplugged([&] { studio.manager->stop(false); });
}

// The client

void stallClient(Studio& studio, Random& random) {
    const Place place = random.pick({Place::inputFilter, Place::callback, Place::outputFilter});
    // A stall inside a filter needs a filter to happen in, so one is added on the matching side.
    // Without a port the pace changes all the same.
    const PortDirection side = place == Place::inputFilter ? PortDirection::input : PortDirection::output;
    if (const auto port = somePort(studio, random, side))
        studio.addFilter(*port, 0);
    studio.hardware.changePace(Pace::awaitStall, random.pick({1, 2, 3, 4, 5, 30}), place);
}

void changePace(Studio& studio, Random& random) {
    const Pace pace = random.pick({Pace::hurry, Pace::dawdle});
    studio.hardware.changePace(pace, random.between(1, 30));
}

// The host

void addFilter(Studio& studio, Random& random) {
    if (const auto port = somePort(studio, random))
        studio.addFilter(*port, random.between(0, 3));
}

void monitor(Studio& studio, Random& random) {
    const auto input = somePort(studio, random, PortDirection::input);
    const auto output = somePort(studio, random);
    if (const Studio::Device device = studio.someDevice(random))
        device->setMonitoringEnabled(!random.oneIn(4));
    for (IPort* const port : {input.get(), output.get()})
        if (port)
            port->setMonitorEnabled(!random.oneIn(4));
    studio.manager->setMonitorGain(input.get(), output.get(), random.pick({0.F, 0.5F, 1.F}));
    if (int64_t answer = 0; random.coin())
        studio.manager->applyMonitoring(&answer);
}

void askDevice(Studio& studio, Random& random) {
    const Studio::Device device = studio.someDevice(random);
    if (!device)
        return;
    int64_t input = 0;
    int64_t output = 0;
    device->getLatencies(&input, &output);
    device->getDriverLatencies(&input, &output);
    device->getName();
    device->getCurrentClockSource();
    if (ITimePositionSource* const source = device->getTimePositionSource())
        source->setTimePositionListener(random.oneIn(4) ? nullptr : &studio.client.timeListener);
}

void activate(Studio& studio, Random& random) {
    if (const auto port = somePort(studio, random))
        port->setActive(!random.oneIn(3));
    // Skipped half the time, which can leave activations pending for a later action to meet.
    if (random.coin())
        studio.manager->applyPortActivations();
}

void reset(Studio& studio, Random& random) {
    if (random.coin())
        studio.hardware.changeLayout();
    studio.manager->resetDevice(studio.someDevice(random).get());
}

void openAndStart(Studio& studio, Random& random) {
    studio.open();
    if (!random.oneIn(4))
        studio.manager->start();
}

// The tables

const Action kRoughActions[] = {
    {"driver stalls", 6, stallDriver},
    {"position jumps", 6, jump},
    {"position repeats", 3, repeat},
    {"time jumps", 1, shiftTime},
    {"mode flips", 1, [](Studio& studio, Random&) { studio.hardware.flipMode(); }},
    {"resync requests", 2, [](Studio& studio, Random& random) { studio.askForResync(someFlood(random)); }},
    {"other requests", 2, floodRequests},
    {"driver changes rate", 2, changeDriverRate},
    {"a call fails", 3, failCall},
    {"outage", 2, beginOutage},
    {"client stalls", 7, stallClient},
    {"driver does not wait", 4, changePace},
    {"tick", 3,
     [](Studio& studio, Random& random) {
         // The 1 stands twice, so two draws in three give a single tick.
         studio.host.timer().tick(random.pick({1, 1, 11}));
     }},
    {"set rate", 2, [](Studio& studio, Random& random) { studio.manager->setSampleRate(someRate(random)); }},
    {"add filter", 2, addFilter},
    {"remove filter", 3, [](Studio& studio, Random& random) { studio.removeFilter(random); }},
    {"monitor", 3, monitor},
    {"ask device", 2, askDevice},
    {"forget device", 1, [](Studio& studio, Random& random) { studio.forgetDevice(random); }},
};

const Action kStormActions[] = {
    {"reset requests", 6, requestReset},
    {"reset request inside a call", 2,
     [](Studio& studio, Random& random) { studio.hardware.ambush(someCall(random)); }},
    {"unplug", 2, unplug},
    {"stop unplugged", 1, stopUnplugged},
    {"open", 7, openAndStart},
    {"start", 7, [](Studio& studio, Random&) { studio.manager->start(); }},
    {"stop", 5, [](Studio& studio, Random& random) { studio.manager->stop(random.coin()); }},
    {"suspend", 2, [](Studio& studio, Random&) { studio.manager->setSuspended(true); }},
    {"resume", 3, [](Studio& studio, Random&) { studio.manager->setSuspended(false); }},
    {"reset", 4, reset},
    {"close", 3,
     [](Studio& studio, Random& random) { studio.manager->closeDevice(studio.someDevice(random).get()); }},
    {"activate", 7, activate},
    {"align", 3,
     [](Studio& studio, Random& random) {
         // 24 and 0 are not powers of two, unlike the rest, so the manager is asked for both
         // kinds.
         studio.manager->setBufferAlignment(random.pick({16, 64, 4096, 24, 0}));
     }},
};

const Action& drawFrom(std::span<const Action> actions, Random& random) {
    int32_t total = 0;
    for (const Action& action : actions)
        total += action.weight;
    auto drawn = actions.begin();
    // Each weight is a stretch of the range from 0 to `total - 1`. In the rough table a lot of 13
    // passes 6 and 6, leaves 1, and lands on the third action with its weight of 3. As the lot is
    // below the total, the walk stops before the end; an empty table would break that.
    for (int32_t lot = random.below(total); lot >= drawn->weight; ++drawn)
        lot -= drawn->weight;
    return *drawn;
}

} // namespace

const Action& drawAction(Weather weather, Random& random) {
    // The coin is tossed only in a storm, so the same seed gives another sequence of actions in
    // other weather.
    if (weather == Weather::storm && random.coin())
        return drawFrom(kStormActions, random);
    return drawFrom(kRoughActions, random);
}

} // namespace Kestrova::Quarn::Scenario
