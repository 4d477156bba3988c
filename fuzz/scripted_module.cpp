// The module of scripted_module.h. Its factory lives as long as the library, which nobody unloads.
#include "scripted_module.h"

#include <quarn/driver.h>
#include <quarn/plugin_factory.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace Kestrova::Fuzz {
namespace {

using namespace Kestrova::Quarn;

// The one record that the factory, its drivers and the fuzz target share. The target gets its
// address through the export at the end.
ModuleScript script;

/// A driver that refuses to start, or not, and says why in bytes from the input.
class ScriptedDriver final : public IOksaDriver {
public:
    // Counted here and taken back in the last `release`, so the target can tell whether a host let
    // go of each driver.
    ScriptedDriver() { ++script.liveDrivers; }

    // Only a granted interface takes a reference; for any other id the caller gets null and owes
    // no release.
    Result queryInterface(const Uid* id, void** obj) override {
        *obj = *id == IUnknown::iid || *id == IOksaDriver::iid ? this : nullptr;
        if (*obj)
            addRef();
        return *obj ? kResultOk : kNoInterface;
    }
    uint32_t addRef() override { return ++references; }
    uint32_t release() override {
        // Kept in a local because the member is gone once the object has deleted itself.
        const uint32_t left = --references;
        if (left == 0) {
            --script.liveDrivers;
            delete this;
        }
        return left;
    }

    int32_t init(void*) override {
        // Without input the driver refuses, and nothing is read through the null pointer.
        script.initRefused = !script.input || script.input->ConsumeBool();
        return script.initRefused ? 0 : kOksaReady;
    }
    void getDriverName(char*) override {}
    // Needs an input, and a `text` with room for the whole field.
    void getErrorMessage(char* text) override {
        // Up to the whole field, with or without a terminator, and any bytes at all.
        Input& input = *script.input;
        const std::string bytes =
            input.ConsumeBytesAsString(input.ConsumeIntegralInRange(0, kOksaErrorMessageSize));
        std::memcpy(text, bytes.data(), bytes.size());
        // Notes the full field, not just the bytes copied above: with 5 bytes drawn, the rest is
        // what the caller had put there before the call.
        script.errorMessage.assign(text, kOksaErrorMessageSize);
    }
    int32_t start() override { return kFailure; }
    int32_t stop() override { return kFailure; }
    int32_t getChannels(int32_t*, int32_t*) override { return kFailure; }
    int32_t getLatencies(int32_t*, int32_t*) override { return kFailure; }
    int32_t getBufferSize(int32_t*, int32_t*, int32_t*, int32_t*) override { return kFailure; }
    int32_t supportsSampleRate(double) override { return kFailure; }
    int32_t getSampleRate(double*) override { return kFailure; }
    int32_t setSampleRate(double) override { return kFailure; }
    int32_t getClockSources(OksaClockSource*, int32_t*) override { return kFailure; }
    int32_t setClockSource(int32_t) override { return kFailure; }
    int32_t getSamplePosition(OksaInt64*, OksaInt64*) override { return kFailure; }
    int32_t getChannelInfo(OksaChannelInfo*) override { return kFailure; }
    int32_t createBuffers(OksaBufferInfo*, int32_t, int32_t, const OksaCallbacks*) override {
        return kFailure;
    }
    int32_t disposeBuffers() override { return kFailure; }
    int32_t controlPanel() override { return kFailure; }
    int32_t command(OksaCommand, void*) override { return kFailure; }
    int32_t outputReady() override { return kFailure; }

private:
    // The answer of each call from `start` to `outputReady`; none of them touches its arguments.
    static constexpr int32_t kFailure = -1000;
    // The first reference belongs to whoever asked for the driver: `createInstance` hands it over
    // without `addRef`, so a single `release` ends it.
    uint32_t references = 1;
};

class ScriptedFactory final : public IPluginFactory3 {
public:
    Result queryInterface(const Uid* id, void** obj) override {
        // Drawn at every query, whichever id is asked for, so the answers for the two newer
        // interfaces are independent of each other. Without input only the oldest interface is
        // offered.
        const bool newest = script.input ? script.input->ConsumeBool() : false;
        *obj = *id == IUnknown::iid || *id == IPluginFactory::iid ? static_cast<IPluginFactory*>(this)
               : newest && (*id == IPluginFactory2::iid || *id == IPluginFactory3::iid) ? this
                                                                                        : nullptr;
        return *obj ? kResultOk : kNoInterface;
    }
    // The factory is a static object, so references are not counted and no release can delete it.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    Result getFactoryInfo(FactoryInfo*) override { return kResultFalse; }
    /// The same count however often it is asked.
    int32_t countClasses() override {
        // Only the first question after a restart draws the number, which may be negative or huge;
        // later ones repeat it and use up no input.
        if (!std::exchange(script.countGiven, true))
            script.counted = script.input ? script.input->ConsumeIntegral<int32_t>() : 1;
        return script.counted;
    }
    Result getClassInfo(int32_t index, ClassInfo* info) override {
        // If this throws, the caller's record is left untouched. Otherwise the record is filled
        // even when the result is a refusal, so a host has to heed the result.
        ClassAnswer& answer = describe(index, false);
        // Copies the whole field, so a category or name without a terminator reaches the host as
        // it is.
        std::memcpy(info->category, answer.category, sizeof info->category);
        std::memcpy(info->name, answer.name8, sizeof info->name);
        info->cid = answer.cid;
        return answer.result;
    }
    Result getClassInfo2(int32_t, ClassInfo2*) override { return kNotImplemented; }
    Result getClassInfoUnicode(int32_t index, ClassInfoUnicode* info) override {
        ClassAnswer& answer = describe(index, true);
        std::memcpy(info->category, answer.category, sizeof info->category);
        std::copy_n(answer.name, 64, info->name);
        info->cid = answer.cid;
        return answer.result;
    }
    Result setHostContext(IUnknown*) override { return kResultOk; }
    // The class id is ignored: any class gives a driver, provided that its driver interface is the
    // one asked for.
    Result createInstance(const Uid*, const Uid* id, void** obj) override {
        *obj = *id == IOksaDriver::iid ? static_cast<IOksaDriver*>(new ScriptedDriver) : nullptr;
        return *obj ? kResultOk : kNoInterface;
    }

private:
    static void widenBytes(ClassAnswer& answer) {
        // Going through an unsigned byte keeps 0xE9 as 0x00E9; a signed char would be extended to
        // 0xFFE9.
        std::ranges::transform(answer.name8, answer.name,
                               [](char byte) { return static_cast<uint8_t>(byte); });
    }

    /// The record of a class, noted before it is handed over; a question may also end in a throw.
    static ClassAnswer& describe(int32_t index, bool unicode) {
        // Starts with zeroed fields, which the shorter draws below rely on. The reference holds
        // only until the list grows or is cleared, so callers copy from it at once.
        ClassAnswer& answer =
            script.answers.emplace_back(ClassAnswer{index, kResultOk, unicode, {}, {}, {}, {}});
        if (!script.input) {
            std::memcpy(answer.category, kOksaDriverCategory, sizeof kOksaDriverCategory);
            // Copies 8 characters without a terminator; the zeroed field supplies it.
            std::copy_n("Scripted", 8, answer.name8);
            widenBytes(answer);
            return answer;
        }
        Input& input = *script.input;
        const int choice = input.ConsumeIntegralInRange(0, 15);
        if (choice == 15) {
            // A throw gives no answer, so its record is taken out again. `answer` must not be used
            // after this.
            script.answers.pop_back();
            script.threw = true;
            throw 1;
        }
        // What a used-up input answers is a refusal, so that a large count costs little.
        answer.result = choice == 0 ? kInvalidArgument : choice == 1 ? kResultFalse : kResultOk;
        // May give fewer bytes than asked for when the input runs short; the rest of the id stays
        // zero.
        const std::string cid = input.ConsumeBytesAsString(sizeof answer.cid);
        std::memcpy(&answer.cid, cid.data(), cid.size());
        // A category of a driver, perhaps with something behind its terminator, or any bytes.
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 2: std::memcpy(answer.category, kOksaDriverCategory, sizeof kOksaDriverCategory); break;
        case 3:
            std::memcpy(answer.category, kOksaNonMixableDriverCategory, sizeof kOksaNonMixableDriverCategory);
            break;
        // Choices 0 and 1 both come here. With 32 bytes drawn the field is full and may have no
        // terminator.
        default: {
            const std::string bytes = input.ConsumeBytesAsString(input.ConsumeIntegralInRange(0, 32));
            std::memcpy(answer.category, bytes.data(), bytes.size());
            break;
        }
        }
        // All 64 units leave no room for a terminator; fewer leave zeros behind the name.
        const int32_t units = input.ConsumeIntegralInRange(0, 64);
        for (int32_t unit = 0; unit < units; ++unit)
            if (unicode)
                answer.name[unit] = input.ConsumeIntegral<char16_t>();
            else
                answer.name8[unit] = static_cast<char>(input.ConsumeIntegral<uint8_t>());
        // An 8-bit record gets its wide name from the bytes, so the target can compare `name` in
        // either form. A wide record leaves `name8` zero.
        if (!unicode)
            widenBytes(answer);
        return answer;
    }
};

ScriptedFactory factory;

} // namespace
} // namespace Kestrova::Fuzz

// Of the very type that a host calls, which clang's function sanitizer checks.
extern "C" Kestrova::IPluginFactory* GetPluginFactory() {
    return &Kestrova::Fuzz::factory;
}

// The name has to match `kScriptFunctionName`, by which the target looks up this export, and the
// signature has to match `ScriptFunction`, to which it casts the address.
extern "C" Kestrova::Fuzz::ModuleScript* ScriptedModuleScript() {
    return &Kestrova::Fuzz::script;
}
