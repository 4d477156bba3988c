/*
 * Calls the wrapper's driver callbacks by hand, as a driver would, and checks what they answer and
 * what reaches the listener. The fixture opens a device and makes its buffers; from then on
 * driver->callbacks leads back into that device, and RecordingListener keeps what it is told for
 * the tests to compare. A buffer switch may make the device ask the driver for its position, so
 * some tests script that answer or check the call log.
 */
#include "drivers/scripted_driver.h"

#include <thread>
#include <tuple>

namespace Kestrova::Quarn {
namespace {

struct RecordingListener final : IOksaDriverListener {
    using Event = std::pair<OksaDevice*, uint32_t>;
    using Switch = std::tuple<OksaDevice*, int64_t, int64_t, const void*, int32_t, bool>;

    void onDriverEvent(OksaDevice* device, uint32_t event) override { events.emplace_back(device, event); }
    void onBufferSwitch(OksaDevice* device, int64_t systemTime, int64_t samplePosition,
                        const OksaTimeCode* timeCode, int32_t bufferIndex, bool directProcess) override {
        switches.emplace_back(device, systemTime, samplePosition, timeCode, bufferIndex, directProcess);
    }

    std::vector<Event> events;
    std::vector<Switch> switches;
};

// The low words have their top bit set, which a signed join would spread.
constexpr int64_t kTime = 0x1'8000'0001;
constexpr int64_t kPosition = 0x2'8000'0002;

struct DriverCallbacks : WrapperTest {
    void SetUp() override {
        open();
        ASSERT_TRUE(device->createBuffers());
        device->setListener(&listener);
    }

    int32_t send(int32_t selector, int32_t value = 0) {
        return driver->callbacks->message(OksaMessage{selector}, value, nullptr, nullptr);
    }

    RecordingListener listener;
};

TEST_F(DriverCallbacks, MessagesAreAnsweredAndRaiseTheirEvents) {
    struct Effect {
        int32_t answer, answerWithoutListener, advertised;
        uint32_t event;
    };
    // Each row holds the answer with a listener, the answer without one, what selector 1 says when
    // asked about it, and the event. Selector 5 gives 1, 0, 1 and event 2; selector 15 is answered
    // although selector 1 denies it.
    std::map<int32_t, Effect> effects = {{2, {2, 2, 1, 0}},  {3, {1, 1, 1, 1}}, {5, {1, 0, 1, 2}},
                                         {6, {1, 0, 1, 4}},  {7, {1, 1, 1, 0}}, {8, {1, 1, 1, 0}},
                                         {15, {1, 0, 0, 16}}};
    for (int32_t selector = -1; selector <= 17; ++selector) {
        SCOPED_TRACE(selector);
        // operator[] adds a row of zeros for a selector the table lacks, so an unknown one must
        // answer 0 and raise nothing.
        const Effect expected = effects[selector];
        device->setListener(nullptr);
        EXPECT_EQ(send(selector), expected.answerWithoutListener);
        device->setListener(&listener);
        EXPECT_EQ(send(1, selector), expected.advertised);
        EXPECT_EQ(send(selector), expected.answer);
        // Taking the events out leaves the list empty for the next selector. Event 0 stands for
        // none and makes the expected list empty.
        EXPECT_EQ(
            std::exchange(listener.events, {}),
            std::vector(expected.event ? 1 : 0, RecordingListener::Event(device.get(), expected.event)));
    }
}

TEST_F(DriverCallbacks, ASwitchWithoutATimeRecordIsReportedWhenTheDriverKnowsItsPosition) {
    driver->time = kTime;
    driver->position = kPosition;
    for (const int32_t answer : {0, ScriptedDriver::kRefuse}) {
        driver->answers["getSamplePosition"] = answer;
        // 256 is a true flag whose low byte is zero, so it would be lost if it were narrowed to a
        // byte before being tested.
        driver->callbacks->bufferSwitch(1, 256);
        EXPECT_EQ(driver->callbacks->bufferSwitchWithTime(nullptr, 0, 0), nullptr);
    }
    EXPECT_EQ(listener.switches,
              (std::vector<RecordingListener::Switch>{{device.get(), kTime, kPosition, nullptr, 1, true},
                                                      {device.get(), kTime, kPosition, nullptr, 0, false}}));
}

TEST_F(DriverCallbacks, ASwitchWithoutAPositionPlaysSilenceInItsOwnHalf) {
    device->getOutputChannel(0)->setActive(true);
    // A channel made active gets its buffer when buffers are next made, hence the second
    // createBuffers. Starting clears the output, so the noise has to be written after it.
    ASSERT_TRUE(device->createBuffers() && device->start());
    for (std::vector<uint8_t>& half : driver->halves)
        half.front() = ScriptedDriver::kNoise;

    driver->answers["getSamplePosition"] = ScriptedDriver::kRefuse;
    driver->callbacks->bufferSwitch(1, 0);
    EXPECT_EQ(driver->halves[0].front(), ScriptedDriver::kNoise);
    EXPECT_EQ(driver->halves[1].front(), 0);
}

TEST_F(DriverCallbacks, ASwitchWithATimeRecordAsksTheDriverNothing) {
    OksaTimeInfo info{};
    info.systemTime = OksaInt64::from(kTime);
    info.samplePosition = OksaInt64::from(kPosition);
    driver->takeCalls();

    EXPECT_EQ(driver->callbacks->bufferSwitchWithTime(&info, 1, 256), &info);
    device->setListener(nullptr);
    EXPECT_EQ(driver->callbacks->bufferSwitchWithTime(&info, 0, 0), &info);
    // Without a listener, even a switch that lacks a time record must not cost a call to the
    // driver.
    driver->callbacks->bufferSwitch(0, 0);

    EXPECT_EQ(listener.switches, (std::vector<RecordingListener::Switch>{
                                     {device.get(), kTime, kPosition, &info.timeCode, 1, true}}));
    EXPECT_EQ(driver->takeCalls(), Calls{});
}

TEST_F(DriverCallbacks, TenWrappersHearTheirOwnDriversAndTheEleventhNone) {
    std::vector<FPtr<OksaDevice>> devices;
    // The fixture's device holds slot 0, so the loop fills the rest. createBuffers hands the
    // driver the callbacks of the newest wrapper, so the rate change must reach that one.
    for (int32_t slot = 1; slot < OksaDevice::kMaxInstances; ++slot) {
        OksaDevice& added = *devices.emplace_back(wrap());
        added.setListener(&listener);
        ASSERT_TRUE(added.createBuffers());
        driver->callbacks->sampleRateChanged(48000);
        EXPECT_EQ(listener.events.back(), RecordingListener::Event(&added, 8));
    }
    const auto eleventh = wrap();
    EXPECT_EQ(eleventh->getInstanceSlot(), -1);
    EXPECT_FALSE(eleventh->createBuffers());

    // devices[0] took slot 1, so devices[3] held slot 4, and the next wrapper gets the slot it
    // frees.
    devices[3].reset();
    EXPECT_EQ(wrap()->getInstanceSlot(), 4);
}

TEST_F(DriverCallbacks, ThoseOfAClosedDriverDoNothing) {
    // The driver outlives the device here and still holds its callbacks. A live device would
    // answer selector 3 with 1.
    device.reset();
    OksaTimeInfo info{};
    driver->callbacks->bufferSwitch(0, 0);
    driver->callbacks->sampleRateChanged(48000);
    EXPECT_EQ(driver->callbacks->bufferSwitchWithTime(&info, 0, 0), nullptr);
    EXPECT_EQ(send(3), 0);
    EXPECT_TRUE(listener.events.empty() && listener.switches.empty());
}

// It takes the thread sanitizer to see this one fail.
TEST_F(DriverCallbacks, MayComeWhileTheHostRelinksStartsAndStops) {
    struct Reader final : IOksaDriverListener {
        void onDriverEvent(OksaDevice* device, uint32_t) override {
            seen = device->getOwner() || device->isStarted() || device->hasExtensionMonitoring();
        }
        void onBufferSwitch(OksaDevice*, int64_t, int64_t, const OksaTimeCode*, int32_t, bool) override {}
        bool seen = false;
    } reader;
    device->setListener(&reader);

    // Declared after the reader, the thread is joined before the reader goes, and the fixture's
    // device outlives both.
    const std::jthread driverThread([&] {
        for (int round = 0; round < 1000; ++round)
            EXPECT_EQ(send(3), 1);
    });
    // With an extension to offer, start also changes what hasExtensionMonitoring reads on the
    // other thread.
    driver->optionalInterfaces = {IOksaDriverExtension::iid};
    for (int round = 0; round < 100; ++round) {
        device->setListener(&reader);
        device->setOwner(nullptr);
        EXPECT_TRUE(device->start() && device->stop());
    }
}

} // namespace
} // namespace Kestrova::Quarn
