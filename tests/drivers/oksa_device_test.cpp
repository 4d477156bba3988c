// The wrapper's life, its buffers and its settings.
#include "drivers/oksa_device.h"

#include "base/text/string.h"
#include "drivers/scripted_driver.h"

#include <set>

namespace Kestrova::Quarn {
namespace {

constexpr int32_t kRefuse = ScriptedDriver::kRefuse;
constexpr int32_t kThrow = ScriptedDriver::kThrow;

using Wrapper = WrapperTest;

TEST_F(Wrapper, ProbesTheDriverInAFixedOrder) {
    driver->optionalInterfaces = {IOksaChannelDetails::iid};
    driver->inputs.resize(1);
    driver->outputs.resize(1);
    // open() returns the calls it caused and leaves the log empty, so later checks see just what
    // follows it. Command 3 is sent because command 9 was not accepted.
    EXPECT_EQ(open(),
              (Calls{"getDriverName", "getBufferSize", "outputReady", "command 11", "command 1",
                     commandCall(0x24042012), "command 9", "command 3", "getTimingMode", "getSampleRate",
                     "getGroupCount", "getChannels", "getChannelDetails 1 0", "getChannelDetails 0 0"}));
    EXPECT_FALSE(device->isTimeCodeSupported());
    EXPECT_FALSE(device->isOverloadReportSupported());
    EXPECT_FALSE(device->hasRelaxedTimestampCheck());

    driver->timingMode = 1;
    driver->answers = {{"command 11", kOksaCommandDone}, {commandCall(0x24042012), kOksaCommandDone}};
    // Command 1 also switches time code reading on, so it serves as a probe only if command 11 is
    // not accepted.
    EXPECT_EQ(std::ranges::count(open(), "command 1"), 0);
    EXPECT_TRUE(device->isTimeCodeSupported());
    EXPECT_TRUE(device->isOverloadReportSupported());
    EXPECT_TRUE(device->hasRelaxedTimestampCheck());
}

TEST_F(Wrapper, KeepsTheDriversNameInBothWidths) {
    // The first byte is above 0x7F: taken as a signed char it would widen to U+FFC4 instead of
    // U+00C4. With the 63 letters it makes 64 characters.
    driver->name = "\xC4" + std::string(63, 'x');
    open();
    // The pointer is fetched before the 16-bit text is asked for and compared after it, so it has
    // to outlive that conversion.
    const char* name8 = device->getDriverName().text8();
    EXPECT_EQ(device->getDriverName().text16(), u"\u00C4" + std::u16string(63, u'x'));
    EXPECT_EQ(name8, driver->name);
    EXPECT_STREQ(device->getDriverId().text8(), "id");
}

/// What opening has learnt of a driver.
std::string describe(const OksaDevice& device) {
    float minimum = 0;
    float maximum = 0;
    // What the device lacks leaves no trace in the text, so two openings that learnt the same
    // compare equal. A largest gain of 2 reads as "gains 2.000000".
    std::string text =
        std::to_string(device.getBufferSize()) + (device.isOutputReadySupported() ? " ready" : "") +
        (device.hasRelaxedTimestampCheck() ? " relaxed" : "") + (device.hasRatioControl() ? " ratio" : "") +
        (device.getMonitorGainRange(&minimum, &maximum) ? " gains " + std::to_string(maximum) : "");
    for (const auto* channels : {&device.getInputs(), &device.getOutputs()}) {
        text += " |";
        for (const FPtr<OksaChannel>& channel : *channels)
            text += " " + std::string(channel->getName8()) + "/" + narrow(channel->getGroupName());
    }
    return text;
}

TEST_F(Wrapper, TakesAThrowWhileOpeningForARefusal) {
    // The driver offers what the cases take away, because a refusal could not show in the
    // description otherwise. The inputs are put in group 1 so that losing that group's name shows.
    driver->optionalInterfaces = {IOksaChannelDetails::iid, IOksaDriverExtension::iid,
                                  IOksaRatioControl::iid};
    driver->groups = {u"Front", u"Back"};
    driver->timingMode = 1;
    driver->inputs = ScriptedDriver::channels({"In L", "In R", "In C"});
    for (OksaChannelDetails& input : driver->inputs)
        input.groupIndex = 1;
    // The pairs refuse getChannelInfo too, a call that opening does not make while the details are
    // answered.
    const std::set<std::string> cases[] = {
        {"getBufferSize"},
        {"outputReady"},
        {"getTimingMode"},
        {"getGainRange"},
        {"getGroupCount"},
        {"getGroupName 1"},
        {"getChannels"},
        {"getChannelDetails 1 1"},
        {"getChannelDetails 1 1", "getChannelInfo 1 1"},
        {"getChannelDetails 0 0", "getChannelInfo 0 0"},
    };
    open();
    const std::string sound = describe(*device);
    for (const std::set<std::string>& calls : cases) {
        // The last name in sorted order tells a pair from the single call, as getChannelInfo sorts
        // after getChannelDetails.
        SCOPED_TRACE(*calls.rbegin());
        driver->answers.clear();
        for (const std::string& call : calls)
            driver->answers[call] = kRefuse;
        open();
        const std::string refused = describe(*device);
        // If the refusal changed nothing, the comparison with the throw below would prove nothing.
        EXPECT_NE(refused, sound);

        for (const std::string& call : calls)
            driver->answers[call] = kThrow;
        ASSERT_NO_THROW(open());
        EXPECT_EQ(describe(*device), refused);
        // The device before must have given up its slot, and a throw must not use up another.
        EXPECT_EQ(device->getInstanceSlot(), 0);
    }
}

TEST_F(Wrapper, WithoutADriverRefusesEverything) {
    device = makeOwned<OksaDevice>(nullptr, nullptr, nullptr);
    int32_t latency = 0;
    // With no driver there is nothing to call, so the wrapper answers from fixed values: 44100 for
    // the rate and -1 for no clock source. stop() succeeds, as nothing runs.
    device->outputReady();
    EXPECT_EQ(device->getSampleRate(), 44100);
    EXPECT_EQ(device->getCurrentClockSource(), -1);
    EXPECT_FALSE(device->createBuffers() || device->start() || device->supportsSampleRate(44100) ||
                 device->setSampleRate(44100) || device->getLatencies(&latency, &latency) ||
                 device->setClockSource(-1) || device->showControlPanel() || device->acquireHandle());
    EXPECT_TRUE(device->stop());
}

// Buffers and running

TEST_F(Wrapper, GivesBuffersToTheActiveChannelsAndStartsThemSilent) {
    open();
    OksaChannel& input = *device->getInputChannel(1);
    OksaChannel& output = *device->getOutputChannel(0);
    output.setActive(true);
    input.setActive(true);

    ASSERT_TRUE(device->createBuffers());
    EXPECT_EQ(driver->takeCalls(), Calls{"createBuffers in1 out0"});
    EXPECT_EQ(device->getInputChannel(0)->getBuffer(0), nullptr);
    // Each active channel has two neighbouring halves in driver->halves: the input has 0 and 1,
    // the output 2 and 3.
    for (const int32_t half : {0, 1}) {
        EXPECT_EQ(input.getBuffer(half), driver->halves[half].data());
        EXPECT_EQ(output.getBuffer(half), driver->halves[2 + half].data());
    }

    ASSERT_TRUE(device->start());
    // 8 * 3 = 24 bytes belong to the half, and the 25th is a guard. start clears the output's 24
    // bytes and must leave the guard and both input halves as they were.
    const std::vector<uint8_t> noise(8 * 3 + 1, ScriptedDriver::kNoise);
    std::vector<uint8_t> silence(8 * 3, 0);
    silence.push_back(ScriptedDriver::kNoise);
    EXPECT_EQ(driver->halves, (std::deque{noise, noise, silence, silence}));

    device->disposeBuffers();
    EXPECT_FALSE(device->isStarted() || device->hasBuffers() || input.getBuffer(0) || output.getBuffer(1));
}

TEST_F(Wrapper, KeepsTheDriversCallingOrder) {
    // With command 9 accepted, start does not look for monitoring again, which keeps the log to
    // the calls under test.
    driver->answers["command 9"] = kOksaCommandDone;
    open();
    // Stopping what does not run and starting what already runs both succeed without a call.
    EXPECT_TRUE(device->stop());
    EXPECT_TRUE(device->createBuffers());
    EXPECT_TRUE(device->start());
    EXPECT_TRUE(device->start());
    EXPECT_EQ(driver->takeCalls(), (Calls{"createBuffers", "start"}));

    // New buffers for a running device take the full round: it is stopped before the old ones go,
    // and started again because it was running.
    EXPECT_TRUE(device->createBuffers());
    EXPECT_EQ(driver->takeCalls(), (Calls{"stop", "disposeBuffers", "createBuffers", "start"}));

    device.reset();
    EXPECT_EQ(driver->takeCalls(), (Calls{"stop", "disposeBuffers"}));
}

TEST_F(Wrapper, ReportsEachFailureOfARunningDriver) {
    // Each row names the refused call, the operation that meets it and whether buffers remain.
    // createBuffers on a running device also restarts it, so a refused start makes it fail but
    // leaves the new buffers.
    const struct {
        const char* refused;
        bool (OksaDevice::*operation)();
        bool buffersLeft;
    } cases[] = {{"createBuffers", &OksaDevice::createBuffers, false},
                 {"start", &OksaDevice::createBuffers, true},
                 {"stop", &OksaDevice::stop, true}};
    for (const auto& [refused, operation, buffersLeft] : cases) {
        driver->answers.clear();
        open();
        ASSERT_TRUE(device->createBuffers() && device->start());
        driver->answers[refused] = kRefuse;
        EXPECT_FALSE((*device.*operation)()) << refused;
        EXPECT_FALSE(device->isStarted()) << refused;
        EXPECT_EQ(device->hasBuffers(), buffersLeft) << refused;
    }
}

TEST_F(Wrapper, AStartOrAStopThatThrowsHasFailed) {
    open();
    ASSERT_TRUE(device->createBuffers());
    driver->answers = {{"start", kThrow}};
    EXPECT_FALSE(device->start());
    EXPECT_FALSE(device->isStarted());

    driver->answers = {{"stop", kThrow}};
    ASSERT_TRUE(device->start());
    EXPECT_FALSE(device->stop());
    // A stop that failed still counts as stopped, so the device can be started again.
    EXPECT_FALSE(device->isStarted());

    ASSERT_TRUE(device->start());
    driver->takeCalls();
    // stop still throws here, and closing must go on to dispose of the buffers.
    device.reset();
    EXPECT_EQ(driver->takeCalls(), (Calls{"stop", "disposeBuffers"}));
}

TEST_F(Wrapper, ADriverThatThrowsWhileItIsClosedIsStillReleased) {
    for (const bool releaseThrows : {false, true}) {
        open();
        ASSERT_TRUE(device->createBuffers());
        driver->answers["disposeBuffers"] = kThrow;
        driver->nextReleaseThrows = releaseThrows;
        EXPECT_NO_THROW(device.reset());
        // The one reference left is the fixture's, so the device has given up its own even when
        // that release threw.
        EXPECT_EQ(driver->references(), 1u) << releaseThrows;
    }
}

TEST_F(Wrapper, MakesNoBuffersWithoutASoundSize) {
    constexpr int32_t kLargest = OksaDevice::kLargestBufferSize;
    // Unusable sizes come in three kinds: not positive, a plausible 64 whose call is refused or
    // throws, and above the limit. Each is kept as 0, and createBuffers then fails before the
    // driver is called.
    for (const auto& [size, answer] :
         {std::pair{0, 0}, {-64, 0}, {64, kRefuse}, {64, kThrow}, {kLargest + 1, 0}, {INT32_MAX, 0}}) {
        driver->bufferSize = size;
        driver->answers["getBufferSize"] = answer;
        open();
        EXPECT_EQ(device->getBufferSize(), 0) << size;
        EXPECT_FALSE(device->createBuffers()) << size;
        EXPECT_EQ(driver->takeCalls(), Calls{}) << size;
    }
    driver->bufferSize = kLargest;
    driver->answers.clear();
    open();
    EXPECT_EQ(device->getBufferSize(), kLargest);
}

TEST_F(Wrapper, SaysOutputReadyOnlyToADriverThatAcceptedTheProbe) {
    for (const int32_t answer : {0, kRefuse}) {
        driver->answers["outputReady"] = answer;
        open();
        device->outputReady();
        // Opening sent a probe of its own, but open() has emptied the log since, so the one call
        // comes from the outputReady above.
        EXPECT_EQ(driver->takeCalls().size(), answer == 0 ? 1u : 0u);
    }
}

// Settings

TEST_F(Wrapper, PassesOnRatesLatenciesAndInternalBuffers) {
    open();
    int32_t latency[2] = {};
    uint32_t buffered[2] = {1, 2};
    EXPECT_EQ(device->querySampleRate(), 96000);
    EXPECT_TRUE(device->supportsSampleRate(48000) && device->setSampleRate(48000));
    EXPECT_TRUE(device->getLatencies(&latency[0], &latency[1]));
    EXPECT_EQ(std::pair(latency[0], latency[1]), std::pair(11, 22));
    // The command is not accepted, so the values 1 and 2 must stay.
    EXPECT_FALSE(device->getInternalBufferSamples(&buffered[0], &buffered[1]));
    EXPECT_EQ(std::pair(buffered[0], buffered[1]), std::pair(1u, 2u));

    // For these calls an answer of 1 is a failure, while 0 was a success above. A refused rate
    // makes querySampleRate empty, while getSampleRate falls back on 44100.
    driver->answers = {{"getSampleRate", kRefuse},
                       {"supportsSampleRate 48000", 1},
                       {"setSampleRate 48000", 1},
                       {"getLatencies", 1},
                       {commandCall(0x25042012), kOksaCommandDone}};
    EXPECT_EQ(device->querySampleRate(), std::nullopt);
    EXPECT_EQ(device->getSampleRate(), 44100);
    EXPECT_FALSE(device->supportsSampleRate(48000) || device->setSampleRate(48000));
    EXPECT_FALSE(device->getLatencies(&latency[0], &latency[1]));
    EXPECT_TRUE(device->getInternalBufferSamples(&buffered[0], &buffered[1]));
    EXPECT_EQ(std::pair(buffered[0], buffered[1]), std::pair(33u, 44u));
}

TEST_F(Wrapper, ThePanelAndTheTimeCodeSwitchSurviveAThrowingDriver) {
    open();
    // Opening found no support for time codes, so the driver is not asked.
    EXPECT_FALSE(device->setTimeCodeReading(true));
    EXPECT_EQ(driver->takeCalls(), Calls{});

    driver->answers = {{"command 1", kOksaCommandDone}, {"command 2", kOksaCommandDone}};
    open();
    EXPECT_TRUE(device->setTimeCodeReading(true) && device->setTimeCodeReading(false) &&
                device->showControlPanel());
    EXPECT_EQ(driver->takeCalls(), (Calls{"command 1", "command 2", "controlPanel"}));

    for (const int32_t answer : {kRefuse, kThrow}) {
        driver->answers = {{"command 1", answer}, {"command 2", answer}, {"controlPanel", answer}};
        EXPECT_FALSE(device->setTimeCodeReading(true) || device->setTimeCodeReading(false) ||
                     device->showControlPanel());
    }
}

TEST_F(Wrapper, NamesClockSourcesByPositionAndWithinTheirRoom) {
    driver->clockSources = {{10, 0, 0, 0, ""}, {20, 0, 0, 0, "Word clock"}};
    // The name takes up 32 characters and leaves no room for a terminator, so reading has to stop
    // at the end of the field.
    fill(driver->clockSources[0].name, std::string(32, 'c'));
    open();

    FString name;
    EXPECT_TRUE(device->getClockSourceName(0, name));
    EXPECT_EQ(name.text8(), std::string(32, 'c'));
    EXPECT_TRUE(device->getClockSourceName(1, name));
    EXPECT_FALSE(device->getClockSourceName(2, name) || device->getClockSourceName(-1, name));
    EXPECT_STREQ(name.text8(), "Word clock");

    // The claimed count is held between 0 and 32: 1000 becomes 32 and -3 becomes 0. Neither source
    // is marked current, hence the -1.
    for (const auto& [claimed, counted] : {std::pair{2, 2}, {1000, 32}, {-3, 0}}) {
        driver->claimedClockSources = claimed;
        EXPECT_EQ(device->getClockSourceCount(), counted);
        EXPECT_FALSE(device->getClockSourceName(counted, name));
        EXPECT_EQ(device->getCurrentClockSource(), -1);
    }
}

TEST_F(Wrapper, SetsAClockSourceOnlyWhenItIsNotTheCurrentOne) {
    // isCurrent marks source 20. With it set, asking for 20 makes no call; with it clear, the
    // current source is -1, so asking for -1 makes none. A refused list also counts as -1,
    // whatever it holds.
    const struct {
        int32_t isCurrent, listAnswer, index;
        bool called;
    } cases[] = {{1, 0, 20, false}, {1, 0, 10, true},       {1, 0, -1, true},       {0, 0, -1, false},
                 {0, 0, 20, true},  {1, kRefuse, 20, true}, {1, kRefuse, -1, false}};
    open();
    for (const auto& [isCurrent, listAnswer, index, called] : cases) {
        const std::string call = "setClockSource " + std::to_string(index);
        driver->clockSources = {{10, 0, 0, 0, "A"}, {20, 0, 0, isCurrent, "B"}};
        driver->answers = {{"getClockSources", listAnswer}};
        EXPECT_TRUE(device->setClockSource(index));
        EXPECT_EQ(driver->takeCalls().back() == call, called) << call << ", " << isCurrent << listAnswer;
        driver->answers[call] = kRefuse;
        // Where the driver is not called, its refusal cannot matter and the result is true.
        EXPECT_EQ(device->setClockSource(index), !called);
    }
}

// Optional interfaces

TEST_F(Wrapper, WithoutOptionalInterfacesHasOnlyTheNeutralRatio) {
    open();
    bool flag = false;
    EXPECT_FALSE(device->hasRatioControl());
    EXPECT_EQ(device->getRatio(), 1.0);
    EXPECT_TRUE(device->isRatioSupported(1.0) && device->setRatio(1.0));
    EXPECT_FALSE(device->isRatioSupported(1.001) || device->setRatio(1.001));
    EXPECT_EQ(device->queryStatusFlag(&flag), kResultFalse);
    EXPECT_FALSE(device->queryOptionFlag(0) || device->acquireHandle());
}

TEST_F(Wrapper, UsesTheRatioControlAndTheHandleSource) {
    driver->optionalInterfaces = {IOksaRatioControl::iid, IOksaHandleSource::iid};
    driver->answers = {{"isRatioSupported 2", kOksaYes}, {"setRatio 1", kRefuse}};
    open();
    EXPECT_TRUE(device->hasRatioControl() && device->isRatioSupported(2) && device->setRatio(2));
    EXPECT_FALSE(device->isRatioSupported(1) || device->setRatio(1));
    EXPECT_EQ(device->getRatio(), 2);
    // A refused question is answered with the neutral ratio, not with the last one set.
    driver->answers["getRatio"] = kRefuse;
    EXPECT_EQ(device->getRatio(), 1);

    // detach() hands over the reference, and a count of 0 after the release shows that it was the
    // last one.
    EXPECT_EQ(device->acquireHandle().detach()->release(), 0u);
}

TEST_F(Wrapper, ReadsTheDriversFlags) {
    driver->optionalInterfaces = {IOksaChannelDetails::iid};
    driver->answers["getOptionFlag 5"] = kOksaYes;
    open();
    EXPECT_TRUE(device->queryOptionFlag(5));
    EXPECT_FALSE(device->queryOptionFlag(6));

    EXPECT_EQ(device->queryStatusFlag(nullptr), kResultFalse);
    for (const int32_t answer : {0, 1, 2, kRefuse}) {
        driver->answers["getStatusFlag"] = answer;
        // The flag starts as the opposite of what 0 and 1 would set. For 2 and for a refusal it
        // starts true and must stay so.
        bool flag = answer != 1;
        EXPECT_EQ(device->queryStatusFlag(&flag), answer == 0 || answer == 1 ? kResultOk : kResultFalse);
        EXPECT_EQ(flag, answer != 0);
    }
}

} // namespace
} // namespace Kestrova::Quarn
