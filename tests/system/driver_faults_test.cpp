// A driver that throws, or that counts what it does not have, costs only itself.
#include "system/control_support.h"

#include <stdexcept>

namespace Kestrova::Quarn {
namespace {

using Faults = Standin::LoopbackFaults;

/// A device with groups, clock sources, a monitoring extension and a ratio control.
void equip(Rig& rig) {
    // Gives describe something to print for the calls that the tests break, so that a refusal
    // shows as a change in its text.
    rig.driver->configure([](auto& settings) {
        settings.details = {.offered = true, .groupNames = {u"Front", u"Back"}};
        settings.inputs[1].group = 1;
        settings.monitoring = {.offered = true, .maximumGain = 2};
        settings.ratio.offered = true;
        settings.clockSources = {{0, "Internal"}, {3, "Word clock"}};
        settings.clockSource = 3;
    });
}

// Cuts each char16_t down to one char, which suits ASCII names. A null pointer becomes "(null)",
// so a missing group name reads differently from an empty one.
std::string narrowed(const char16_t* text) {
    return text ? std::string(text, text + std::char_traits<char16_t>::length(text)) : "(null)";
}

/// All that a host can read of a device without running it.
std::string describe(IDevice& device) {
    std::string text;
    for (const PortDirection direction : {PortDirection::input, PortDirection::output}) {
        text += "|";
        for (int32_t index = 0; index < device.getPortCount(direction); ++index) {
            IPort* const port = device.getPort(direction, index);
            text += " " + std::string(port->getName()) + "/" + narrowed(port->getGroupName());
        }
    }
    text += " | clocks";
    for (int32_t index = 0; index < device.getClockSourceCount(); ++index) {
        TextResult name;
        device.getClockSourceName(index, &name);
        text += " " + name.text;
    }
    // Printed even when the list is empty: a device without clock sources reads " | clocks,
    // current -1".
    text += ", current " + std::to_string(device.getCurrentClockSource());
    float minimum = 0;
    float maximum = 0;
    // A refusal drops this whole segment instead of printing the zeros set above.
    if (device.getGainRange(&minimum, &maximum) == kResultOk)
        text += ", gains to " + std::to_string(maximum);
    text += device.isMonitoringSupported() ? ", monitors" : "";
    text += device.isRatioSupported(1.05) ? ", ratio 1.05" : "";
    return text;
}

TEST(ThrowingDriver, IsSeenAsOneThatRefusedTheSameCalls) {
    using enum Call;
    // The pair breaks both calls at once, while the case before it leaves getChannelInfo working.
    const std::set<Call> cases[] = {
        {getChannels},   {getChannelDetails}, {getChannelDetails, getChannelInfo},
        {getGroupCount}, {getGroupName},      {getClockSources},
        {getGainRange},  {isRatioSupported},
    };
    for (const std::set<Call>& calls : cases) {
        // A set is sorted, so this is the highest enumerator of the case. Dereferencing it needs a
        // set that is not empty, which holds for every case above.
        SCOPED_TRACE(static_cast<int>(*calls.rbegin()));
        Rig rig;
        equip(rig);
        const std::string sound = describe(rig.open(false));
        rig.close();

        fail(rig, calls);
        const std::string refused = describe(rig.open(false));
        // If the refusal left no mark in the text, the comparison below would pass even when
        // throwing had no effect.
        EXPECT_NE(refused, sound);
        rig.close();

        for (const bool foreign : {false, true}) {
            rig.driver->misbehave([&](auto& faults) {
                // The refusals must go first, so that whatever is missing from the next
                // description comes from throwing alone.
                faults.failing.clear();
                faults.throwing = calls;
                faults.foreignExceptions = foreign;
            });
            EXPECT_EQ(describe(rig.open(false)), refused) << "foreign " << foreign;
            rig.close();
        }
    }
}

TEST(ThrowingDriver, IsRefusedAlikeWhileTheHostHandlesAnExceptionOfItsOwn) {
    // A host may open a driver from its `catch` block, say to try another one after an error.
    struct HostsOwn : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    for (const bool foreign : {false, true}) {
        SCOPED_TRACE(testing::Message() << "foreign " << foreign);
        Rig rig;
        equip(rig);
        rig.driver->misbehave([&](auto& faults) {
            faults.throwing = {Call::getChannels, Call::getClockSources};
            faults.foreignExceptions = foreign;
        });
        // The yardstick is taken with no exception being handled; the same faults then apply
        // inside the catch block.
        const std::string refused = describe(rig.open(false));
        rig.close();
        try {
            throw HostsOwn("the host's own");
        } catch (const HostsOwn&) {
            EXPECT_EQ(describe(rig.open(false)), refused);
            rig.close();
            // A bare throw rethrows the exception being handled at that point. It must be the
            // host's again, so the library has to have finished with the driver's exceptions
            // before it returned.
            EXPECT_THROW(throw, HostsOwn);
        }
    }
}

TEST(ThrowingDriver, FailsTheStartWhereItThrewAndRunsOnceItBehaves) {
    using enum Call;
    for (const Call call : {createBuffers, start})
        for (const bool foreign : {false, true}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(call) << ", foreign " << foreign);
            Rig rig;
            // The device opens before the faults are set, so that the start is what meets them.
            rig.open();
            rig.driver->misbehave([&](auto& faults) {
                faults.throwing = {call};
                faults.foreignExceptions = foreign;
            });
            EXPECT_EQ(rig.manager->start(), kResultFalse);
            EXPECT_FALSE(rig.manager->isRunning());

            // Resets every fault, and the second start then uses the device that is already open.
            rig.driver->misbehave([](auto& faults) { faults = {}; });
            EXPECT_EQ(rig.manager->start(), kResultOk);
            EXPECT_TRUE(loopsBack(rig));
        }
}

// Counts

/// The most groups whose names the library asks for.
constexpr int64_t kMostGroupNamesAsked = 4096;

TEST(LyingDriver, IsBelievedOnlyAsFarAsItDescribesWhatItCounts) {
    // An empty description means that the text must equal the truthful one; any other must occur
    // somewhere in the text.
    const struct {
        const char* lie;
        std::function<void(Faults&)> tell;
        std::string described;
    } cases[] = {
        {"inputs", [](Faults& faults) { faults.inputCount = INT32_MAX; }, ""},
        {"outputs", [](Faults& faults) { faults.outputCount = INT32_MAX; }, ""},
        {"groups", [](Faults& faults) { faults.groupCount = INT32_MAX; }, ""},
        {"no groups", [](Faults& faults) { faults.groupCount = INT32_MIN; }, "| In 1/ In 2/| Out 1/ Out 2/"},
        {"no clock sources", [](Faults& faults) { faults.clockSourceCount = -1; }, " | clocks, current -1"},
    };
    Rig truthful;
    equip(truthful);
    const std::string truth = describe(truthful.open(false));
    // The factory refuses a second device manager while one lives, so this rig is shut down before
    // the loop makes its own.
    truthful.shutDown();

    for (const auto& [lie, tell, difference] : cases) {
        SCOPED_TRACE(lie);
        Rig rig;
        equip(rig);
        rig.driver->misbehave(tell);
        std::string described;
        // The assignment sits inside the macro because opening or describing may be what throws,
        // for instance when memory is reserved for INT32_MAX entries.
        ASSERT_NO_THROW(described = describe(rig.open(false)));
        // With INT32_MAX inputs the expected difference is empty, so the text must match the
        // truth. With INT32_MIN groups it must contain "| In 1/ In 2/| Out 1/ Out 2/", where the
        // ports stay but their group names are empty.
        EXPECT_TRUE(difference.empty() ? described == truth : described.find(difference) != std::string::npos)
            << described;
        // In the "groups" case the driver claims 2147483647 names, yet at most 4096 may be asked
        // for.
        EXPECT_LE(rig.driver->records().count(Call::getGroupName), kMostGroupNamesAsked);
        rig.close();
        // The lie is still in force here: a false count must not keep the device from running.
        rig.openAndStart();
        EXPECT_TRUE(loopsBack(rig));
    }
}

} // namespace
} // namespace Kestrova::Quarn
