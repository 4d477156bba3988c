// A driver without audio, for looking at the wrapper call by call.
#pragma once

#include "drivers/oksa_device.h"
#include "standins/object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kestrova::Quarn {

using Calls = std::vector<std::string>;

/// Writes `text` into a field and fills the rest with zeros. One that fits exactly has no terminator.
template <class Unit, size_t size>
void fill(Unit (&field)[size], const std::basic_string<Unit>& text) {
    // `copy` answers how many units it wrote, at most `size`, and the zeros start there. "abc" in
    // a field of five becomes a, b, c, 0, 0; "abcde" in a field of three is cut to "abc".
    std::fill(field + text.copy(field, size), field + size, Unit{});
}

/// Notes each call as its name and its arguments, and answers what `answers` has for that note. Without
/// an entry there, an operation succeeds, a question is answered with no, and a command is refused.
class ScriptedDriver final : public Standin::Object<IOksaDriver, IOksaDriverExtension, IOksaChannelDetails,
                                                    IOksaRatioControl, IOksaHandleSource> {
public:
    static constexpr int32_t kRefuse = -1;
    // Never returned: `note` throws when it finds this answer.
    static constexpr int32_t kThrow = -2;
    // What a buffer holds until someone writes to it, so that bytes left alone can be told from
    // written zeros.
    static constexpr uint8_t kNoise = 0xAA;

    // The key is the whole note with its arguments, so `{"setClockSource 1", kRefuse}` refuses
    // source 1 and still accepts source 0.
    std::map<std::string, int32_t> answers;
    // `findInterface` answers null for an id that is not in here, even though the class implements
    // the interface.
    std::vector<Uid> optionalInterfaces;
    std::string name = "Scripted";
    int32_t bufferSize = 8;
    std::vector<OksaChannelDetails> inputs = channels({"In L", "In R"});
    std::vector<OksaChannelDetails> outputs = channels({"Out L", "Out R"});
    std::vector<std::u16string> groups;
    std::vector<OksaClockSource> clockSources;
    // Makes the driver claim another number of sources than it writes; when empty, the true number
    // is answered.
    std::optional<int32_t> claimedClockSources;
    uint32_t timingMode = 0;
    bool queriesThrow = false;      ///< Every `queryInterface` throws.
    bool nextReleaseThrows = false; ///< The next `release` lets go of its reference, and then throws.
    int64_t position = 0;
    int64_t time = 0;

    // The pointer of the latest `createBuffers`, through which a test can call back as the driver
    // would. `disposeBuffers` leaves it in place.
    const OksaCallbacks* callbacks = nullptr;
    std::deque<std::vector<uint8_t>> halves; ///< Two for each buffer, full of noise, with a byte to spare.
    OksaInputMonitor monitor{};
    std::vector<OksaMonitorRoute> routes;

    // Everything but the sample type and the name stays zero.
    static std::vector<OksaChannelDetails> channels(const std::vector<std::string>& names) {
        std::vector<OksaChannelDetails> records(names.size());
        for (size_t index = 0; index < names.size(); ++index) {
            records[index].info.type = OksaSampleType::int24;
            fill(records[index].info.name, names[index]);
        }
        return records;
    }

    Result queryInterface(const Uid* id, void** obj) override {
        if (queriesThrow)
            throw std::runtime_error("queryInterface");
        return Object::queryInterface(id, obj);
    }

    uint32_t release() override {
        // Read first, for the release may be the last.
        const bool throws = std::exchange(nextReleaseThrows, false);
        const uint32_t left = Object::release();
        if (throws)
            throw std::runtime_error("release");
        return left;
    }

    /// The calls since the last taking.
    Calls takeCalls() { return std::exchange(calls, {}); }

    // Not noted, so it never shows among the calls that `open` answers.
    int32_t init(void*) override { return kOksaReady; }
    void getErrorMessage(char*) override {}
    void getDriverName(char* text) override {
        note("getDriverName");
        // Writes no terminator, so the end of a shorter name depends on what the caller's buffer
        // held before.
        name.copy(text, kOksaDriverNameSize);
    }
    int32_t start() override { return note("start"); }
    int32_t stop() override { return note("stop"); }
    // As in the other questions here, the values are written before the answer is looked up, so a
    // call that is refused or throws leaves them behind as well.
    int32_t getChannels(int32_t* inputCount, int32_t* outputCount) override {
        *inputCount = static_cast<int32_t>(inputs.size());
        *outputCount = static_cast<int32_t>(outputs.size());
        return note("getChannels");
    }
    int32_t getLatencies(int32_t* input, int32_t* output) override {
        *input = 11;
        *output = 22;
        return note("getLatencies");
    }
    // Only the preferred size is written. The other three keep what the caller put there.
    int32_t getBufferSize(int32_t*, int32_t*, int32_t* preferred, int32_t*) override {
        *preferred = bufferSize;
        return note("getBufferSize");
    }
    int32_t supportsSampleRate(double rate) override { return note("supportsSampleRate", rate); }
    int32_t getSampleRate(double* rate) override {
        *rate = 96000;
        return note("getSampleRate");
    }
    int32_t setSampleRate(double rate) override { return note("setSampleRate", rate); }
    int32_t getClockSources(OksaClockSource* sources, int32_t* count) override {
        // The wrapper has to offer room for 32 sources. The copy below does not check this, so a
        // script must not hold more.
        EXPECT_EQ(*count, 32);
        std::ranges::copy(clockSources, sources);
        *count = claimedClockSources.value_or(clockSources.size());
        return note("getClockSources");
    }
    int32_t setClockSource(int32_t index) override { return note("setClockSource", index); }
    int32_t getSamplePosition(OksaInt64* samplePosition, OksaInt64* systemTime) override {
        *samplePosition = OksaInt64::from(position);
        *systemTime = OksaInt64::from(time);
        return note("getSamplePosition");
    }
    int32_t getChannelInfo(OksaChannelInfo* info) override {
        // The record carries the question as well as the reply, so the call is noted before the
        // record is overwritten. A channel outside the script makes `at` throw, after the note.
        const int32_t answer = note("getChannelInfo", info->isInput, info->channel);
        *info = (info->isInput ? inputs : outputs).at(info->channel).info;
        return answer;
    }
    int32_t createBuffers(OksaBufferInfo* infos, int32_t count, int32_t size,
                          const OksaCallbacks* set) override {
        // The note lists the buffers in the order asked for, as in "createBuffers in0 in1 out0
        // out1". The size is not part of it.
        std::string call = "createBuffers";
        for (OksaBufferInfo& info : std::span(infos, count)) {
            call += (info.isInput ? " in" : " out") + std::to_string(info.channel);
            // Three bytes for each int24 sample and one more: a size of 8 gives 25 bytes, and the
            // last must still be noise after correct writing.
            for (void*& half : info.buffers)
                half = halves.emplace_back(size * 3 + 1, kNoise).data();
        }
        callbacks = set;
        return note(call);
    }
    int32_t disposeBuffers() override {
        // The memory goes before the answer is given, so pointers from `createBuffers` are dead
        // even when the script refuses the call.
        halves.clear();
        return note("disposeBuffers");
    }
    int32_t controlPanel() override { return note("controlPanel"); }
    // The selector decides what `parameter` points to. Only two selectors touch it; for the others
    // it may be anything.
    int32_t command(OksaCommand selector, void* parameter) override {
        if (selector == OksaCommand::setInputMonitor)
            monitor = *static_cast<OksaInputMonitor*>(parameter);
        if (selector == OksaCommand::getInternalBufferSamples)
            *static_cast<OksaInternalBuffers*>(parameter) = {33, 44};
        return note("command", selector);
    }
    int32_t outputReady() override { return note("outputReady"); }

    int32_t getGainRange(OksaGainRange* range) override {
        *range = {0, 0.25f, 2};
        return note("getGainRange");
    }
    int32_t setMonitoring(bool on) override { return note("setMonitoring", on); }
    int32_t isMonitoring() override { return note("isMonitoring"); }
    int32_t activate() override { return note("activate"); }
    int32_t deactivate() override { return note("deactivate"); }
    int32_t isChannelMonitorEnabled(bool isInput, int32_t channel) override {
        return note("isChannelMonitorEnabled", isInput, channel);
    }
    int32_t setChannelMonitorEnabled(bool isInput, int32_t channel, bool enable) override {
        return note("setChannelMonitorEnabled", isInput, channel, enable);
    }
    int32_t canChannelMonitor(bool isInput, int32_t channel) override {
        return note("canChannelMonitor", isInput, channel);
    }
    int32_t canMonitorRoute(int32_t input, int32_t output) override {
        return note("canMonitorRoute", input, output);
    }
    int32_t queryMonitorRoute(int32_t input, int32_t output, void*) override {
        return note("queryMonitorRoute", input, output);
    }
    int32_t setMonitorRoutes(OksaRouteList* list) override {
        // Copied, because the list belongs to the caller and need not outlive the call.
        routes.assign(list->routes, list->routes + list->count);
        // Added, not assigned, so values left in the list by the caller show in the sum. From zero
        // the halves are 1 and 0x80000002, together 6442450946. The low half has its top bit set,
        // so joining them with sign extension gives another number.
        list->resultHigh += 1;
        list->resultLow += 0x80000002;
        return note("setMonitorRoutes");
    }

    int32_t getGroupCount(int32_t* count) override {
        *count = static_cast<int32_t>(groups.size());
        return note("getGroupCount");
    }
    int32_t getGroupName(int32_t group, char16_t* text) override {
        // An unknown group throws here, before anything is noted. Like the driver's name, the text
        // gets no terminator.
        groups.at(group).copy(text, kOksaGroupNameSize);
        return note("getGroupName", group);
    }
    // The answer becomes unsigned on its way out, so `kRefuse` arrives as 0xFFFFFFFF.
    uint32_t getStatusFlag() override { return note("getStatusFlag"); }
    int32_t getOptionFlag(int32_t option) override { return note("getOptionFlag", option); }
    int32_t getChannelDetails(int32_t channel, bool isInput, OksaChannelDetails* details) override {
        *details = (isInput ? inputs : outputs).at(channel);
        // The note puts the direction before the channel, unlike the parameters: input 0 is
        // "getChannelDetails 1 0".
        return note("getChannelDetails", isInput, channel);
    }
    int32_t getTimingMode(uint32_t* mode) override {
        *mode = timingMode;
        return note("getTimingMode");
    }

    int32_t isRatioSupported(double ratio) override { return note("isRatioSupported", ratio); }
    int32_t setRatio(double ratio) override { return note("setRatio", ratio); }
    int32_t getRatio(double* ratio) override {
        *ratio = 2;
        return note("getRatio");
    }

    IOksaDriverHandle* acquireHandle() override { return new Handle; }

private:
    struct Handle final : Standin::Object<IOksaDriverHandle> {
        void detach(bool) override {}
    };

    void* findInterface(const Uid& id) override {
        return std::ranges::count(optionalInterfaces, id) ? Object::findInterface(id) : nullptr;
    }

    // Appends each argument as a whole number: true becomes 1, a rate of 96000.0 becomes 96000,
    // and a ratio of 1.5 becomes 1, so ratios that differ only in their fraction share one note.
    // The text is recorded before the lookup, which means that a call that throws is still among
    // the calls.
    int32_t note(std::string call, auto... arguments) {
        ((call += " " + std::to_string(static_cast<int32_t>(arguments))), ...);
        calls.push_back(call);
        const auto answer = answers.find(call);
        if (answer == answers.end())
            return 0;
        if (answer->second == kThrow)
            throw std::runtime_error(call);
        return answer->second;
    }

    Calls calls;
};

/// The note of a command.
inline std::string commandCall(int32_t selector) {
    // Must stay the same text that `note` makes in `ScriptedDriver::command`, since tests use it
    // both as a key of `answers` and as an expected call.
    return "command " + std::to_string(selector);
}

/// A test writes the driver's script and then opens it. Whatever it does, the driver must end up released.
struct WrapperTest : testing::Test {
    ~WrapperTest() override {
        // The device has to go before the count is read. The one reference left is then the test's
        // own, and any other number means that the wrapper lost or kept one.
        device.reset();
        EXPECT_EQ(driver->references(), 1u);
    }

    FPtr<OksaDevice> wrap() {
        // The device takes over one reference and gives it back in the end. This one is for it, so
        // that `driver` keeps its own.
        driver->addRef();
        return makeOwned<OksaDevice>(driver.get(), "id", nullptr);
    }

    /// Answers the calls that the opening made.
    Calls open() {
        // An earlier device is closed first, and its closing calls are thrown away with the rest,
        // so that the answer holds nothing but the calls of this opening.
        device.reset();
        driver->takeCalls();
        device = wrap();
        return driver->takeCalls();
    }

    const Standin::Ref<ScriptedDriver> driver{new ScriptedDriver};
    FPtr<OksaDevice> device;
};

} // namespace Kestrova::Quarn
