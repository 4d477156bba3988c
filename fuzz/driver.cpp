// What the driver wrapper reads from a driver: its name, buffer size, channels and their groups, clock
// sources and settings. The driver here answers each question from the input, and fails once that is used
// up; the wrapper must keep to what the answers back, and give the same names out.
#include "fuzz_support.h"

#include "base/text/string.h"
#include "drivers/oksa_device.h"
#include "drivers/texts.h"

#include <quarn/driver.h>
#include <quarn/driver_extensions.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace Kestrova::Quarn::Fuzz {
namespace {

using Kestrova::Fuzz::Input;

/// A driver that takes every answer from the input. What the wrapper asked last is kept for the checks.
class ScriptedDriver final : public IOksaDriver, public IOksaChannelDetails, public IOksaRatioControl {
public:
    // The two flags are drawn in the order in which the fields are declared, not the order written
    // here. Moving the fields would change which part of the input decides what.
    explicit ScriptedDriver(Input& input)
        : input(input), hasDetails(input.ConsumeBool()), hasRatioControl(input.ConsumeBool()) {}

    // The optional interfaces depend on flags fixed at construction, so a driver that once refused
    // one keeps refusing it. The first two tests fall through to the later ones when their flag is
    // off, and the answer is then kNoInterface.
    Result queryInterface(const Uid* id, void** obj) override {
        *obj = nullptr;
        if (*id == IOksaChannelDetails::iid && hasDetails)
            *obj = static_cast<IOksaChannelDetails*>(this);
        else if (*id == IOksaRatioControl::iid && hasRatioControl)
            *obj = static_cast<IOksaRatioControl*>(this);
        else if (*id == IUnknown::iid || *id == IOksaDriver::iid)
            *obj = static_cast<IOksaDriver*>(this);
        // A successful query costs the caller a release. One that is forgotten shows in the
        // reference check at the end of the run.
        if (*obj)
            addRef();
        return *obj ? kResultOk : kNoInterface;
    }
    uint32_t addRef() override { return ++references; }
    // Reaching 0 deletes nothing, for the driver lives on the entry point's stack.
    uint32_t release() override { return --references; }

    // Success here is kOksaReady, unlike the kOksaOk of the other calls.
    int32_t init(void*) override { return answer(kOksaReady); }
    void getDriverName(char* name) override { fill(name, kOksaDriverNameSize, driverName); }
    void getErrorMessage(char* text) override { fill(text, kOksaErrorMessageSize, errorText); }
    int32_t start() override { return answer(); }
    int32_t stop() override { return answer(); }
    // Both counts are written before the answer is drawn, so a failing call leaves numbers behind
    // too, and either may be negative or huge.
    int32_t getChannels(int32_t* inputs, int32_t* outputs) override {
        *inputs = input.ConsumeIntegral<int32_t>();
        *outputs = input.ConsumeIntegral<int32_t>();
        return answer();
    }
    int32_t getLatencies(int32_t* in, int32_t* out) override {
        *in = input.ConsumeIntegral<int32_t>();
        *out = input.ConsumeIntegral<int32_t>();
        return answer();
    }
    int32_t getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred,
                          int32_t* granularity) override {
        *minimum = input.ConsumeIntegral<int32_t>();
        *maximum = input.ConsumeIntegral<int32_t>();
        *preferred = preferredSize = input.ConsumeIntegral<int32_t>();
        *granularity = input.ConsumeIntegral<int32_t>();
        // The answer is kept beside the preferred size, since that size binds the wrapper only if
        // the call succeeded.
        return bufferSizeAnswer = answer();
    }
    int32_t supportsSampleRate(double) override { return answer(); }
    int32_t getSampleRate(double* rate) override {
        *rate = input.ConsumeFloatingPoint<double>();
        return answer();
    }
    int32_t setSampleRate(double) override { return answer(); }
    int32_t getClockSources(OksaClockSource* sources, int32_t* count) override {
        // The count goes both ways: the caller states its room, the driver its number of sources.
        // The copy below fills the whole room, so less of it would be overrun.
        QUARN_FUZZ_CHECK(*count == kOksaMaxClockSources);
        clockSourceCount = input.ConsumeIntegral<int32_t>();
        // A driver writes no more records than there is room for, but may claim any number.
        const int32_t written = input.ConsumeIntegralInRange(0, kOksaMaxClockSources);
        // Entries that are claimed but not filled below get definite contents this way, which the
        // checks can compare. A claim of 5 with 3 written leaves two such entries.
        clockSources.assign(kOksaMaxClockSources, OksaClockSource{});
        for (int32_t index = 0; index < written; ++index) {
            OksaClockSource& source = clockSources[index];
            source.index = input.ConsumeIntegral<int32_t>();
            // Either 1 or 2 marks the source as current; the check takes any nonzero value.
            source.isCurrent = input.ConsumeIntegralInRange(0, 2);
            const std::string name = input.ConsumeBytesAsString(input.ConsumeIntegralInRange(0, 32));
            std::memcpy(source.name, name.data(), name.size());
        }
        std::copy(clockSources.begin(), clockSources.end(), sources);
        *count = clockSourceCount;
        // A later call replaces all that was kept, so the checks compare with the latest answer.
        return clockSourcesAnswer = answer();
    }
    int32_t setClockSource(int32_t) override { return answer(); }
    int32_t getSamplePosition(OksaInt64*, OksaInt64*) override { return answer(); }
    int32_t getChannelInfo(OksaChannelInfo* info) override {
        describe(*info);
        const int32_t result = answer();
        // Only successes are recorded, in the order of the calls. The checks rely on that order to
        // match records with channels.
        if (result == kOksaOk)
            described.push_back({info->channel, info->isInput != 0, *info, {}, false});
        return result;
    }
    // No buffers are ever handed out, which leaves disposeBuffers nothing to undo.
    int32_t createBuffers(OksaBufferInfo*, int32_t, int32_t, const OksaCallbacks*) override {
        return kFailure;
    }
    int32_t disposeBuffers() override { return kOksaOk; }
    int32_t controlPanel() override { return answer(); }
    int32_t command(OksaCommand, void* parameter) override {
        // The same number of bytes may be written whatever the command is, so a parameter that is
        // not null needs room for an OksaInternalBuffers. The result is drawn separately: a filled
        // parameter can come with a failure, and an untouched one with success.
        if (parameter && input.ConsumeBool())
            input.ConsumeData(parameter, sizeof(OksaInternalBuffers));
        return input.ConsumeBool() ? kOksaCommandDone : kFailure;
    }
    int32_t outputReady() override { return answer(); }

    // IOksaChannelDetails

    int32_t getGroupCount(int32_t* count) override {
        *count = groupCount = input.ConsumeIntegral<int32_t>();
        return answer();
    }
    int32_t getGroupName(int32_t group, char16_t* name) override {
        // A claimed count of 0 or less permits no question at all, and one above kMostGroups is
        // cut there.
        QUARN_FUZZ_CHECK(group >= 0 && group < groupCount && group < OksaDevice::kMostGroups);
        std::u16string text;
        for (int32_t count = input.ConsumeIntegralInRange(0, kOksaGroupNameSize); count > 0; --count)
            text.push_back(input.ConsumeIntegral<char16_t>());
        std::copy(text.begin(), text.end(), name);
        const int32_t result = answer();
        // The name is taken from the caller's buffer, not from `text`: after a short copy, what
        // the caller had behind it counts as well. The cast gives the pointer its array size back,
        // so that a name filling the field without a terminator ends there. A failure adds an
        // empty name, which keeps positions equal to group numbers as long as the groups are asked
        // for in order from 0.
        groupNames.push_back(
            result == kOksaOk
                ? std::u16string(fieldText(*reinterpret_cast<char16_t(*)[kOksaGroupNameSize]>(name)))
                : u"");
        return result;
    }
    uint32_t getStatusFlag() override { return input.ConsumeIntegralInRange<uint32_t>(0, 3); }
    int32_t getOptionFlag(int32_t) override { return input.ConsumeIntegralInRange(0, 2); }
    int32_t getChannelDetails(int32_t channel, bool isInput, OksaChannelDetails* details) override {
        // The caller must name the channel and direction in the record before it asks; describe()
        // leaves both as they are.
        QUARN_FUZZ_CHECK(details->info.channel == channel && details->info.isInput == isInput);
        describe(details->info);
        const std::string name8 = input.ConsumeBytesAsString(input.ConsumeIntegralInRange(0, 128));
        std::memcpy(details->name8, name8.data(), name8.size());
        // Half of the draws stay near plausible indices, as an arbitrary number would hardly ever
        // hit a listed group.
        details->groupIndex =
            input.ConsumeBool() ? input.ConsumeIntegralInRange(-1, 300) : input.ConsumeIntegral<int32_t>();
        details->validBits = input.ConsumeIntegral<int32_t>();
        details->detailValue = input.ConsumeIntegral<uint32_t>();
        for (int32_t count = input.ConsumeIntegralInRange(0, 128), index = 0; index < count; ++index)
            details->wideName[index] = input.ConsumeIntegral<char16_t>();
        const int32_t result = answer();
        if (result == kOksaOk)
            described.push_back({channel, isInput, details->info, *details, true});
        return result;
    }
    int32_t getTimingMode(uint32_t* mode) override {
        *mode = input.ConsumeIntegralInRange<uint32_t>(0, 2);
        return answer();
    }

    // IOksaRatioControl

    int32_t isRatioSupported(double) override { return input.ConsumeIntegralInRange(0, 2); }
    int32_t setRatio(double) override { return answer(); }
    int32_t getRatio(double* ratio) override {
        *ratio = input.ConsumeFloatingPoint<double>();
        return answer();
    }

    // One successful description of a channel. `details` is filled only where `detailed` is set;
    // `info` holds in both cases.
    struct Described {
        int32_t channel;
        bool isInput;
        OksaChannelInfo info;
        OksaChannelDetails details;
        bool detailed;
    };

    // Shared with the checks, which draw from it as well, so each call of the wrapper shifts what
    // later draws see.
    Input& input;
    const bool hasDetails;
    const bool hasRatioControl;
    // The first reference is the test's own.
    int32_t references = 1;
    std::string driverName, errorText;
    // Starting as a failure makes a question that was never asked count like one that failed.
    int32_t preferredSize = 0, bufferSizeAnswer = kFailure;
    int32_t groupCount = 0;
    std::vector<std::u16string> groupNames;
    std::vector<Described> described;
    std::vector<OksaClockSource> clockSources;
    int32_t clockSourceCount = 0, clockSourcesAnswer = kFailure;

private:
    /// Success or a failure; a failure once the input is used up.
    int32_t answer(int32_t success = kOksaOk) { return input.ConsumeBool() ? success : kFailure; }

    /// Up to the whole field, with or without a terminator; what the driver wrote is kept.
    void fill(char* field, int32_t size, std::string& kept) {
        const std::string text = input.ConsumeBytesAsString(input.ConsumeIntegralInRange(0, size));
        std::memcpy(field, text.data(), text.size());
        // The search covers the whole field, including what the caller had behind the text. In a
        // zeroed field "ab" is kept as "ab"; a text with a 0 after its first byte is kept as that
        // byte alone.
        kept = std::string(field, std::find(field, field + size, 0));
    }

    void describe(OksaChannelInfo& info) {
        info.isActive = input.ConsumeIntegral<int32_t>();
        info.group = input.ConsumeIntegral<int32_t>();
        info.type = static_cast<OksaSampleType>(input.ConsumeIntegralInRange(-1, 30));
        const std::string name = input.ConsumeBytesAsString(input.ConsumeIntegralInRange(0, 32));
        std::memcpy(info.name, name.data(), name.size());
    }
};

/// The channels of one direction as the answers describe them, before names are made unique.
void checkChannels(const OksaDevice::Channels& channels, const ScriptedDriver& driver, bool isInput) {
    // These point into `described`, so nothing may be added to it while they are in use.
    std::vector<const ScriptedDriver::Described*> mine;
    for (const auto& described : driver.described)
        if (described.isInput == isInput)
            mine.push_back(&described);
    // Each listed channel has exactly one successful description; asking successfully for both the
    // details and the plain info would count it twice.
    QUARN_FUZZ_CHECK(channels.count() == std::ssize(mine));

    std::set<std::u16string> names;
    for (int32_t index = 0; index < channels.count(); ++index) {
        const OksaChannel& channel = *channels.at(index);
        const auto& described = *mine[index];
        // The numbers run from 0 without gaps. If channel 2 could not be described, channel 3
        // cannot be listed, for it would stand at position 2.
        QUARN_FUZZ_CHECK(channel.getChannel() == index && described.channel == index);
        QUARN_FUZZ_CHECK(channel.getType() == described.info.type &&
                         channel.getGroup() == described.info.group);
        // The wide name comes first; the plain one serves where there are no details or the wide
        // name is empty.
        std::u16string name =
            described.detailed ? std::u16string(fieldText(described.details.wideName)) : u"";
        if (name.empty())
            name = widen(fieldText(described.info.name));
        const std::u16string given = channel.getName();
        QUARN_FUZZ_CHECK(given.starts_with(name));
        // The suffix counts from 1: the channel at index 3 named "In" may become "In - 4".
        QUARN_FUZZ_CHECK(given == name || given == name + widen(" - " + std::to_string(index + 1)));
        names.insert(given);

        const char16_t* groupName = channel.getGroupName();
        const int32_t group = described.detailed ? described.details.groupIndex : -1;
        // A group outside the names that were read gives an empty name, not a null pointer.
        const bool named = group >= 0 && group < std::ssize(driver.groupNames);
        QUARN_FUZZ_CHECK(groupName && std::u16string(groupName) == (named ? driver.groupNames[group] : u""));
    }
    // Names that came twice have all been told apart.
    QUARN_FUZZ_CHECK(std::ssize(names) == channels.count());
}

void checkClockSources(OksaDevice& device, ScriptedDriver& driver, Input& input) {
    const int32_t count = device.getClockSourceCount();
    // Worked out after the device was asked, since that call may make the driver answer anew. A
    // claim of -5 counts as 0, and one above the limit as kOksaMaxClockSources.
    const int32_t expected = driver.clockSourcesAnswer == kOksaOk
                                 ? std::clamp(driver.clockSourceCount, 0, kOksaMaxClockSources)
                                 : 0;
    QUARN_FUZZ_CHECK(count == expected);

    // The range reaches one past either end of the largest list.
    const int32_t position = input.ConsumeIntegralInRange(-1, kOksaMaxClockSources);
    FString name("unchanged");
    const bool found = device.getClockSourceName(position, name);
    const bool listed = driver.clockSourcesAnswer == kOksaOk && position >= 0 &&
                        position < std::clamp(driver.clockSourceCount, 0, kOksaMaxClockSources);
    QUARN_FUZZ_CHECK(found == listed);
    if (found)
        QUARN_FUZZ_CHECK(name.view8() == fieldText(driver.clockSources[position].name));

    const int32_t current = device.getCurrentClockSource();
    int32_t expectedCurrent = -1;
    if (driver.clockSourcesAnswer == kOksaOk)
        for (int32_t index = 0; index < std::clamp(driver.clockSourceCount, 0, kOksaMaxClockSources); ++index)
            if (driver.clockSources[index].isCurrent) {
                // The result is the driver's own index, not the position in the list: if the
                // record at position 2 is the first current one and has index 7, 7 is expected.
                // Without a current source it is -1.
                expectedCurrent = driver.clockSources[index].index;
                break;
            }
    QUARN_FUZZ_CHECK(current == expectedCurrent);
}

} // namespace
} // namespace Kestrova::Quarn::Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Kestrova;
    using namespace Kestrova::Quarn;
    using namespace Kestrova::Quarn::Fuzz;
    Input input(data, size);
    ScriptedDriver driver(input);
    {
        // The device gets a reference of its own to give up, which makes two until it is gone.
        driver.addRef();
        const auto device = makeOwned<OksaDevice>(&driver, "fuzz", nullptr);
        QUARN_FUZZ_CHECK(std::string(device->getDriverName().text8()) == driver.driverName);
        // A size that is refused, not positive or above the limit is reported as 0.
        const bool sized = driver.bufferSizeAnswer == kOksaOk && driver.preferredSize > 0 &&
                           driver.preferredSize <= OksaDevice::kLargestBufferSize;
        QUARN_FUZZ_CHECK(device->getBufferSize() == (sized ? driver.preferredSize : 0));
        checkChannels(device->getInputs(), driver, true);
        checkChannels(device->getOutputs(), driver, false);
        // Each round may meet new answers; once the input is used up they would all be the same
        // failure.
        for (int32_t step = 0; step < 4 && input.remaining_bytes() > 0; ++step)
            checkClockSources(*device, driver, input);

        // Nothing is compared from here on: these calls only have to cope with whatever the driver
        // answers.
        int32_t in = 0, out = 0;
        device->getLatencies(&in, &out);
        uint32_t bufferedIn = 7, bufferedOut = 7;
        device->getInternalBufferSamples(&bufferedIn, &bufferedOut);
        bool flag = false;
        device->queryStatusFlag(&flag);
        device->getRatio();
        device->querySampleRate();
    }
    // Checked after the block, when the device is destroyed: a reference kept too long leaves more
    // than 1, one released twice leaves less.
    QUARN_FUZZ_CHECK(driver.references == 1);
    return 0;
}
