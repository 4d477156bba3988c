// What ports say of their channels, how they find them again, and their activation.
#include "system/control_support.h"

namespace Kestrova::Quarn {
namespace {

using enum PortDirection;

class Ports : public ControlTest {
protected:
    /// One digit for each port, 1 for an active one.
    std::string activity(PortDirection direction) const {
        std::string digits;
        for (int32_t index = 0; index < rig.device->getPortCount(direction); ++index)
            digits += rig.device->getPort(direction, index)->isActive() ? '1' : '0';
        return digits;
    }

    /// One character for each output: '1' activates it, '0' deactivates it, and '.' leaves it alone.
    void request(std::string_view wishes) {
        // Wishes may be shorter than the row of outputs; the rest are left alone. Nothing takes
        // effect until the manager applies it or resets the device.
        for (int32_t index = 0; index < std::ssize(wishes); ++index)
            if (wishes[index] != '.')
                rig.output(index)->setActive(wishes[index] == '1');
    }

    void reset() { ASSERT_EQ(manager.resetDevice(rig.device.get()), kResultOk); }
};

// Follows the driver's description of a channel through to each query of its port, then through a
// renaming and a reset.
TEST_F(Ports, DescribeTheirChannels) {
    driver.configure([](auto& settings) {
        settings.details = {.offered = true, .groupNames = {u"Analog", u"Digital"}};
        settings.inputs = {{"Mic", OksaSampleType::float32BigEndian}};
        settings.outputs[1] = {"Plain", OksaSampleType::int24In32, 1, u"Ausgang \u00E4", "out-b", 0, 77};
    });
    IDevice& device = rig.open(false);
    EXPECT_EQ(activity(input) + ' ' + activity(output), "0 00");
    EXPECT_EQ(device.getPortCount(PortDirection{2}), 0);
    // A direction outside the enumeration, an index past the end and a negative one each give
    // null.
    EXPECT_FALSE(device.getPort(PortDirection{2}, 0) || rig.input(1) || rig.output(-1));

    PortSampleFormat format{};
    EXPECT_EQ(rig.input(0)->getDirection(), input);
    EXPECT_EQ(rig.input(0)->getSampleFormat(&format), kResultOk);
    EXPECT_EQ(format, (PortSampleFormat{32, 0, 1, 1}));

    IPort& port = *rig.output(1);
    port.getSampleFormat(&format);
    // Of the 32 bits of a sample 24 are valid, which leaves the 8.
    EXPECT_EQ(format, (PortSampleFormat{32, 8, 0, 0}));
    EXPECT_EQ(port.getDirection(), output);
    EXPECT_EQ(port.getGroupName(), std::u16string(u"Digital"));
    // The channel's group is 1, which picks "Digital", the second of the group names. The 77 comes
    // through unchanged.
    EXPECT_EQ((std::vector{port.getChannelGroup(), port.getChannelIndex(), port.getChannelInfoValue(),
                           port.getValidBits()}),
              (std::vector{1, 1, 77, 24}));

    // Kept over the renaming and the reset: a caller may still hold the old pointer, so its text
    // must stay readable.
    const char16_t* const formerName = port.getChannelName();
    EXPECT_EQ(port.setChannelName(u"Phones"), kResultOk);
    EXPECT_EQ(port.getChannelName(), std::u16string(u"Phones"));
    // Renaming the channel leaves the port's own name alone.
    EXPECT_STREQ(port.getName(), "out-b");
    reset();
    EXPECT_EQ(rig.output(1), &port);
    // Comparing with a std::u16string compares the characters. Two bare pointers would be compared
    // by address.
    EXPECT_EQ(formerName, std::u16string(u"Ausgang \u00E4"));
}

// After a reset a port goes with its channel's name, not with its position. It keeps its filter
// and its activation, while a port whose name is gone is cut off.
TEST_F(Ports, FollowTheirNamesThroughAReset) {
    struct Filter final : Standin::Uncounted<IPortFilterCallback> {
        void process(int64_t, void*, int32_t, const PortSampleFormat*) override { ++blocks; }
        std::atomic<int> blocks = 0;
    } filter;
    run();
    const auto dropped = Standin::query<IPort>(rig.input(0));
    IPort* const kept = rig.input(1);
    kept->addFilter(&filter, 0);

    // "In 2" moves from the second channel to the third, and the first channel's old name
    // disappears.
    driver.configure([](auto& settings) { settings.inputs = {{"New 1"}, {"New 2"}, {"In 2"}}; });
    reset();
    // The port that was kept comes first in the list although its channel is now number 2. The new
    // ports follow it and start out inactive, hence "100" below.
    EXPECT_EQ(rig.input(0), kept);
    EXPECT_EQ(kept->getChannelIndex(), 2);
    EXPECT_STREQ(rig.input(1)->getName(), "New 1");
    EXPECT_EQ(activity(input), "100");
    rig.steps(3);
    // Blocks arrive without the filter being added again, so it came through the reset with its
    // port.
    EXPECT_EQ(filter.blocks, 2);
    // The filter is a local object and has to be off the port before the test ends.
    kept->removeFilter(&filter);

    // The dropped port is alive only through the reference taken above. It has no channel any more
    // and cannot be activated.
    EXPECT_EQ(dropped->getChannelIndex(), -1);
    EXPECT_EQ(dropped->setActive(true), kResultFalse);
}

// With equal names a search by name alone would give both ports the first channel. Each must keep
// its own, and with one twin gone only one port may remain.
TEST_F(Ports, OfOneNameNeverShareAChannel) {
    driver.configure([](auto& settings) {
        settings.details.offered = true;
        settings.inputs[0].name8 = settings.inputs[1].name8 = "twin";
    });
    run();
    const std::vector before = {rig.input(0), rig.input(1)};
    reset();
    EXPECT_EQ((std::vector{rig.input(0), rig.input(1)}), before);
    EXPECT_EQ(activity(input), "11");
    // Checks that the second twin carries its own channel's signal, which the port pointers alone
    // would not show.
    EXPECT_TRUE(loopsBack(rig, 1));

    driver.configure([](auto& settings) { settings.inputs.pop_back(); });
    reset();
    EXPECT_EQ(activity(input), "1");
}

using Activation = Ports;

TEST_F(Activation, IsAppliedTogetherOnTheTenthTickAfterTheOneThatSawIt) {
    rig.open(false);
    ASSERT_EQ(manager.start(), kResultOk);
    rig.takeMessages();
    EXPECT_EQ(activity(input) + activity(output), "0011");

    EXPECT_EQ(rig.input(1)->setActive(false), kResultOk);
    rig.input(0)->setActive(true);
    // The first of these ten ticks sees the wish and the other nine count, so nothing is applied
    // yet. The single tick further down is the tenth after the first.
    rig.tick(10);
    // Changed again before the deadline: what is applied is the latest state of the wishes, so
    // input 0 never becomes active.
    rig.input(0)->setActive(false);
    rig.input(1)->setActive(true);
    EXPECT_EQ(activity(input), "00");

    // The blocks go on meanwhile, because the tick stops a running driver to make its buffers
    // anew.
    rig.whileStepping([&] { rig.tick(); });
    EXPECT_EQ(activity(input), "01");
    // One for input 1 and two for the outputs.
    EXPECT_EQ(driver.records().buffers.size(), 3u);
    EXPECT_TRUE(loopsBack(rig, 1));
    rig.tick(12);
    EXPECT_EQ(rig.takeMessages(), Messages{withIndex("resyncRequested")});
    EXPECT_EQ(calls(Call::start), 2);
    // Two starts but one creation: the driver was restarted with new buffers, not loaded again.
    EXPECT_EQ(calls(Call::create), 1);
}

TEST_F(Activation, KeepsTwoOutputsHoweverItIsApplied) {
    // The steps build on one another. From "1111", "0000" turns off the first two outputs and
    // holds back the others, giving "0011". "1..." then adds output 0, which lets output 2 go:
    // "1001".
    const struct {
        const char* wishes;
        const char* active;
    } steps[] = {
        {"11..", "1100"}, {"0...", "1100"}, // Held back,
        {"..1.", "0110"},                   // until there is another.
        {".0..", "0110"}, {".1..", "0110"}, // A change of mind
        {"...1", "0111"},                   // holds.
        {"0..0", "0110"},                   // An inactive output does not count.
        {"1..1", "1111"}, {"0000", "0011"}, {"1...", "1001"},
    };
    driver.configure([](auto& settings) { settings.setChannels(1, 4); });
    for (const bool byReset : {false, true}) {
        rig.open(false);
        for (const auto& [wishes, active] : steps) {
            request(wishes);
            // Both ways of applying the wishes must keep to the same rule, so they run through the
            // same table.
            EXPECT_EQ(byReset ? manager.resetDevice(rig.device.get()) : manager.applyPortActivations(),
                      kResultOk);
            EXPECT_EQ(activity(output), active) << wishes << ", by a reset " << byReset;
        }
        EXPECT_FALSE(manager.isRunning());
        EXPECT_EQ(rig.takeMessages(), Messages{});
        manager.closeDevice(rig.device.get());
    }
}

// A start needs two outputs where there are two. It adds the first inactive ones: with output 3
// wished for, output 0 joins it, giving "1001". A lone output is activated even against a wish.
TEST_F(Activation, AStartMakesUpTheStereoPairFromTheFirstOutputs) {
    const struct {
        const char* wishes;
        const char* active;
    } cases[] = {{"....", "1100"}, {"...1", "1001"}, {"..11", "0011"}, {"0", "1"}};
    for (const auto& [wishes, active] : cases) {
        // The length of the wishes sets how many outputs the driver has.
        const auto count = static_cast<int>(std::string_view(wishes).size());
        driver.configure([&](auto& settings) { settings.setChannels(0, count); });
        rig.open(false);
        request(wishes);
        EXPECT_EQ(manager.start(), kResultOk);
        EXPECT_EQ(activity(output), active);
        manager.stop(true);
        manager.closeDevice(rig.device.get());
    }
}

TEST_F(Activation, GoesByWayOfAResetThatIsDueAnyway) {
    run();
    rig.input(0)->setActive(false);
    requestReset(rig);
    EXPECT_EQ(manager.applyPortActivations(), kResultOk);
    // The message is that of a reset and not "resyncRequested", so the pending reset was carried
    // out and took the activation with it.
    EXPECT_EQ(afterTick(), Messages{withIndex("deviceWasReset")});
    EXPECT_EQ(activity(input), "01");
    EXPECT_TRUE(manager.isRunning());
}

TEST_F(Activation, RemovesADeviceThatDoesNotComeBack) {
    for (const Call refused : {Call::createBuffers, Call::start}) {
        run();
        fail(rig, {refused});
        rig.input(0)->setActive(false);
        // The running driver has to be stopped first, so blocks must go on while the call waits
        // for that.
        rig.whileStepping([&] { EXPECT_EQ(manager.applyPortActivations(), kResultFalse); });
        EXPECT_EQ(rig.takeMessages(), Messages{removalOf(rig.device)});
        // Neither count can be negative, so a sum of 0 means that both are 0.
        EXPECT_EQ(manager.getDeviceCount() + driver.liveDrivers(), 0);
        EXPECT_FALSE(manager.isRunning());
        // Lifts the refusal, without which the next round could not get its device running.
        fail(rig, {});
    }
}

} // namespace
} // namespace Kestrova::Quarn
