/*
 * Checks that the manager's rate and the driver's come to agree, whether the client sets a new
 * one, the driver reports one, or the driver changes without a word. The tests make the change on
 * one side, move the host's timer where that is needed, then compare the messages and the rates. A
 * reported change is acted on at a tick, a silent one once the watch interval is over.
 */
#include "system/control_support.h"

#include <cmath>

namespace Kestrova::Quarn {
namespace {

class SampleRate : public ControlTest {
protected:
    void changeSilently(double rate) {
        driver.configure([&](auto& settings) { settings.sampleRate = rate; });
    }

    Messages after(uint32_t milliseconds) {
        rig.host.timer().advance(milliseconds);
        return afterTick();
    }

    void expectBothAt(double rate) {
        EXPECT_EQ(manager.getSampleRate(), rate);
        EXPECT_EQ(driver.settings().sampleRate, rate);
    }

    static constexpr uint32_t kWatchInterval = 1501;
    static constexpr double kUnsupported = 32000;
    const Messages changed = {{"sampleRateChanged"}};
    const Messages rejected = {{"sampleRateChangeRejected"}};
};

TEST_F(SampleRate, WithoutADeviceAnyPositiveRateWillDo) {
    EXPECT_TRUE(manager.isSampleRateSupported(kUnsupported));
    EXPECT_EQ(manager.setSampleRate(kUnsupported), kResultOk);
    // NaN compares false with every number, so a check for `rate <= 0` alone would let it through.
    for (const double refused : {0.0, -48000.0, std::nan("")})
        EXPECT_EQ(manager.setSampleRate(refused), kResultFalse) << refused;
    EXPECT_EQ(manager.getSampleRate(), kUnsupported);
}

TEST_F(SampleRate, TheClientSetsWhatTheDriverTakesAndHearsNothingOfIt) {
    run();
    EXPECT_FALSE(manager.isSampleRateSupported(kUnsupported));
    EXPECT_EQ(manager.setSampleRate(kUnsupported), kResultFalse);
    EXPECT_EQ(manager.setSampleRate(48000), kResultOk);
    // Neither the unsupported rate nor the one already set may reach the driver.
    EXPECT_EQ(calls(Call::setSampleRate), 0);

    fail(rig, {Call::setSampleRate});
    EXPECT_EQ(manager.setSampleRate(96000), kResultFalse);
    expectBothAt(48000);
    fail(rig, {});
    EXPECT_EQ(manager.setSampleRate(96000), kResultOk);
    expectBothAt(96000);

    driver.changeSampleRate(96000); // Many drivers report what they were told.
    EXPECT_EQ(after(kWatchInterval), Messages{});
}

TEST_F(SampleRate, AReportedChangeIsFollowedOrSetBack) {
    run();
    driver.changeSampleRate(88200);
    EXPECT_EQ(manager.getSampleRate(), 48000);
    EXPECT_EQ(afterTick(), changed);
    expectBothAt(88200);

    for (const double unusable : {kUnsupported, 0.0}) {
        driver.changeSampleRate(unusable);
        EXPECT_EQ(afterTick(), rejected);
        expectBothAt(88200);
    }
    EXPECT_EQ(after(kWatchInterval), Messages{});
}

TEST_F(SampleRate, TheWatchFindsASilentChangeAlsoWhenTheClockWraps) {
    rig.open();
    changeSilently(96000);
    EXPECT_EQ(after(kWatchInterval - 1), Messages{});
    EXPECT_EQ(after(1), changed);
    expectBothAt(96000);

    // With these two, the advances add up to 1501 + 2 × 2,147,482,647 = 4,294,966,795 ms, 501
    // short of 2^32. A 32-bit clock that began at zero thus wraps during the next 1500 ms, while
    // the watch is still waiting.
    after(INT32_MAX - 1000);
    after(INT32_MAX - 1000);
    changeSilently(kUnsupported);
    EXPECT_EQ(after(kWatchInterval - 1), Messages{});
    EXPECT_EQ(after(1), rejected);
    expectBothAt(96000);
}

TEST_F(SampleRate, TheWatchBeginsOnAHostThatHasBeenUpForAMonth) {
    rig.open();
    changeSilently(96000);
    // 30 days are 2,592,000,000 ms, which fits in 32 unsigned bits but is negative when read as
    // signed, so a signed comparison would take the interval for not yet over.
    EXPECT_EQ(after(30 * 24 * 3'600'000u), changed);
}

TEST_F(SampleRate, ADriverThatThrowsHasRefusedAndTheTimerGoesOn) {
    const struct {
        Call call;
        Messages expected;
    } cases[] = {
        {Call::getSampleRate, {}}, {Call::supportsSampleRate, rejected}, {Call::getLatencies, changed}};
    run();
    rig.steps(2);
    // The row that expects `changed` has to come last: once the manager has followed to 96000, a
    // further report of that rate is no change.
    for (const auto& row : cases) {
        driver.misbehave([&](auto& faults) {
            faults.throwing = {row.call, Call::setSampleRate, Call::command};
        });
        driver.changeSampleRate(96000);
        driver.send(OksaMessage::latenciesChanged);
        EXPECT_EQ(afterTick(), row.expected);
    }
    expectBothAt(96000);
}

TEST_F(SampleRate, AFailedQueryIsNoChange) {
    run();
    fail(rig, {Call::getSampleRate});
    driver.changeSampleRate(48000);
    EXPECT_EQ(after(kWatchInterval), Messages{});
    requestReset(rig);
    EXPECT_EQ(afterTick(), Messages{withIndex("deviceWasReset")});
    expectBothAt(48000);
}

TEST_F(SampleRate, AFailedQueryDoesNotPassForTheDefaultRate) {
    fail(rig, {Call::getSampleRate});
    rig.open();
    expectBothAt(44100);
    EXPECT_EQ(manager.setSampleRate(96000), kResultOk);
    EXPECT_EQ(manager.setSampleRate(44100), kResultOk);
    expectBothAt(44100);
}

} // namespace
} // namespace Kestrova::Quarn
