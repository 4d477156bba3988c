/*
 * Implements the optional interfaces as small counted objects that work on the device they refer
 * to. `createOptionalInterface` chooses one by id if the settings offer it. Every call except
 * `detach` first passes the device's `admit`, which records it and may refuse it or throw, and
 * only then locks the state to read settings or write records. That order must hold, because
 * `admit` takes the same lock itself.
 */
#include "standins/loopback/extensions.h"

#include "standins/loopback/fields.h"
#include "standins/object.h"

#include <map>

namespace Standin {

namespace {

// Common base of the optional interfaces. Its tally keeps each part in the device's `objectCount`
// for as long as the part lives, so a reference that is never released shows in `liveObjects`.
template <class Interface>
class DevicePart : public Object<Interface> {
public:
    explicit DevicePart(LoopbackDevice& device) : device(device) {}

protected:
    using State = LoopbackDevice::State;

    /// Runs `work` under the device's lock, which so guards the part's own fields too.
    int32_t perform(Call call, auto work) {
        if (!device.admit(call))
            return kLoopbackFailed;
        // The guard is a temporary that lasts until `work` has returned, so `work` must not call
        // `admit` or lock the device again.
        work(*device.state.lock());
        return kOksaOk;
    }

    // A refused call and a plain no both answer 0. `isYes` is not run when the call is refused,
    // and it may return a pointer, where null means no.
    int32_t ask(Call call, auto isYes) {
        return device.admit(call) && isYes(*device.state.lock()) ? kOksaYes : 0;
    }

    LoopbackDevice& device;

private:
    const Tally tally{device.objectCount};
};

// The fields belong to this object, the records to the device. A new object therefore starts with
// monitoring off while the records still show what an earlier one was told.
class Monitoring final : public DevicePart<IOksaDriverExtension> {
public:
    using DevicePart::DevicePart;

    int32_t getGainRange(OksaGainRange* range) override {
        return perform(Call::getGainRange, [&](State& state) {
            *range = {0, state.settings.monitoring.minimumGain, state.settings.monitoring.maximumGain};
        });
    }

    int32_t setMonitoring(bool on) override {
        return perform(Call::setMonitoring,
                       [&](State& state) { state.records.monitoring = monitoring = on; });
    }

    int32_t isMonitoring() override {
        return ask(Call::isMonitoring, [&](State&) { return monitoring; });
    }

    int32_t activate() override {
        return perform(Call::activate, [](State& state) { state.records.extensionActive = true; });
    }

    int32_t deactivate() override {
        return perform(Call::deactivate, [](State& state) { state.records.extensionActive = false; });
    }

    int32_t isChannelMonitorEnabled(bool isInput, int32_t channel) override {
        // The key includes the direction, so input 1 and output 1 are separate entries.
        return ask(Call::isChannelMonitorEnabled, [&](State&) {
            return channels.contains({isInput, channel});
        });
    }

    int32_t setChannelMonitorEnabled(bool isInput, int32_t channel, bool enable) override {
        // The channel is not checked against the settings. Enabling one twice, or disabling one
        // that is off, leaves the set as it was.
        return perform(Call::setChannelMonitorEnabled, [&](State& state) {
            if (enable)
                channels.insert({isInput, channel});
            else
                channels.erase({isInput, channel});
            // Replaces the whole recorded set: after enabling inputs 0 and 2 and disabling 0, the
            // record holds input 2 alone.
            state.records.monitoredChannels = channels;
        });
    }

    int32_t canChannelMonitor(bool isInput, int32_t channel) override {
        return ask(Call::canChannelMonitor,
                   [&](State& state) { return state.settings.findChannel(isInput, channel); });
    }

    int32_t canMonitorRoute(int32_t input, int32_t output) override {
        // Both ends must exist: with two outputs numbered 0 and 1, a route to output 5 gets a no
        // whatever its input.
        return ask(Call::canMonitorRoute, [&](State& state) {
            return state.settings.findChannel(true, input) && state.settings.findChannel(false, output);
        });
    }

    int32_t queryMonitorRoute(int32_t input, int32_t output, void* result) override {
        // A route that was never set is added to the map here with a gain of 0, and that is what
        // it answers.
        return perform(Call::queryMonitorRoute, [&](State&) {
            *static_cast<OksaMonitorRoute*>(result) = {input, output, gains[{input, output}]};
        });
    }

    int32_t setMonitorRoutes(OksaRouteList* list) override {
        return perform(Call::setMonitorRoutes, [&](State& state) {
            for (const OksaMonitorRoute& route : std::span(list->routes, list->count)) {
                // A later gain for the same route replaces the earlier one, while the records keep
                // both: 0.5 and then 0.25 for input 0 to output 1 leaves 0.25 here and two entries
                // there.
                gains[{route.input, route.output}] = route.gain;
                state.records.routes.push_back(route);
            }
            // The configured result goes back inside the list, split into two halves. It does not
            // affect the call's own answer or the gains, which are already stored.
            const auto result = OksaInt64::from(static_cast<int64_t>(state.settings.monitoring.routesResult));
            list->resultHigh = result.high;
            list->resultLow = result.low;
        });
    }

private:
    bool monitoring = false;
    std::set<std::pair<bool, int32_t>> channels;
    std::map<std::pair<int32_t, int32_t>, float> gains;
};

// Channels come from the layout of the driver that was asked, so they match what that driver
// reports even after `configure` has changed the device. Groups, flags, timing mode and faults are
// read live.
class ChannelDetails final : public DevicePart<IOksaChannelDetails> {
public:
    ChannelDetails(LoopbackDevice& device, const LoopbackSettings& layout)
        : DevicePart(device), layout(layout) {}

    int32_t getGroupCount(int32_t* count) override {
        // A fault can replace the true count: told 5 with two names, the caller gets 5, and
        // `getGroupName` then fails for groups 2 to 4.
        return perform(Call::getGroupCount, [&](State& state) {
            *count = state.faults.groupCount.value_or(std::ssize(state.settings.details.groupNames));
        });
    }

    int32_t getGroupName(int32_t group, char16_t* name) override {
        // Not done through `perform`, which answers success once a call is admitted, whereas an
        // unknown group has to fail here.
        if (!device.admit(Call::getGroupName))
            return kLoopbackFailed;
        const auto state = device.state.lock();
        const auto& names = state->settings.details.groupNames;
        if (group < 0 || group >= std::ssize(names))
            return kLoopbackFailed;
        // `name` must have room for `kOksaGroupNameSize` characters.
        const std::span field(name, kOksaGroupNameSize);
        writeText(field, names[group]);
        // Comes after the text is written, since `writeText` would otherwise overwrite what this
        // does.
        if (state->faults.unterminatedTexts)
            spoilText(field);
        return kOksaOk;
    }

    uint32_t getStatusFlag() override {
        // The return type is unsigned, so the failure value -1 arrives as 0xFFFFFFFF.
        return device.admit(Call::getStatusFlag) ? device.state.lock()->settings.details.statusFlag
                                                 : static_cast<uint32_t>(kLoopbackFailed);
    }

    int32_t getOptionFlag(int32_t option) override {
        return ask(Call::getOptionFlag,
                   [&](State& state) { return option == state.settings.details.option; });
    }

    int32_t getChannelDetails(int32_t number, bool isInput, OksaChannelDetails* details) override {
        const LoopbackChannel* const channel = layout.findChannel(isInput, number);
        // `admit` stands first in the condition, so a request for an unknown channel is still
        // recorded and still subject to faults.
        if (!device.admit(Call::getChannelDetails) || !channel)
            return kLoopbackFailed;
        // The same helper fills `getChannelInfo`, which keeps the two descriptions of a channel in
        // agreement.
        describeChannel(*channel, details->info);
        writeText(std::span(details->name8), channel->name8);
        writeText(std::span(details->wideName), channel->wideName);
        details->groupIndex = channel->group;
        details->validBits = channel->validBits;
        details->detailValue = channel->detailValue;
        // `admit` has released the lock by now, so it is taken anew just to read the fault.
        if (device.state.lock()->faults.unterminatedTexts) {
            spoilText(std::span(details->info.name));
            spoilText(std::span(details->name8));
            spoilText(std::span(details->wideName));
        }
        return kOksaOk;
    }

    int32_t getTimingMode(uint32_t* mode) override {
        return perform(Call::getTimingMode, [&](State& state) { *mode = state.settings.details.timingMode; });
    }

private:
    const LoopbackSettings layout;
};

class RatioControl final : public DevicePart<IOksaRatioControl> {
public:
    using DevicePart::DevicePart;

    int32_t isRatioSupported(double wanted) override {
        return ask(Call::isRatioSupported, [&](State& state) { return inRange(state, wanted); });
    }

    int32_t setRatio(double wanted) override {
        if (!device.admit(Call::setRatio))
            return kLoopbackFailed;
        const auto state = device.state.lock();
        // A ratio out of range changes neither the object nor the records: `getRatio` goes on
        // answering the former one.
        if (!inRange(*state, wanted))
            return kLoopbackFailed;
        state->records.ratio = ratio = wanted;
        return kOksaOk;
    }

    int32_t getRatio(double* current) override {
        return perform(Call::getRatio, [&](State&) { *current = ratio; });
    }

private:
    static bool inRange(const State& state, double value) {
        // Both bounds are included: from 0.5 to 2.0, 2.0 passes and 2.01 does not. NaN fails both
        // comparisons and so is out of range.
        return value >= state.settings.ratio.minimum && value <= state.settings.ratio.maximum;
    }

    double ratio = 1.0;
};

class Handle final : public DevicePart<IOksaDriverHandle> {
public:
    using DevicePart::DevicePart;

    // Does not pass `admit`, so faults do not touch it and it is not recorded as a call. Each
    // detach is added to a list, which shows how many there were and in what order.
    void detach(bool noReplacement) override {
        device.state.lock()->records.detaches.push_back(noReplacement);
    }
};

class HandleSource final : public DevicePart<IOksaHandleSource> {
public:
    using DevicePart::DevicePart;

    IOksaDriverHandle* acquireHandle() override {
        // Each admitted call makes a new handle, which counts as a live object until it is
        // released.
        return device.admit(Call::acquireHandle) ? new Handle(device) : nullptr;
    }
};

} // namespace

void* createOptionalInterface(LoopbackDevice& device, const LoopbackSettings& layout, const Uid& id) {
    // The lock is held while the part is made, so the constructors of the parts must not lock the
    // device. They only bind the reference, copy the layout and count themselves.
    const auto state = device.state.lock();
    const LoopbackSettings& settings = state->settings;
    if (id == IOksaDriverExtension::iid && settings.monitoring.offered)
        return createMonitoring(device);
    // The result travels as `void*`, so it has to be the address of exactly the interface that was
    // asked for. The cast sees to that before the type is lost.
    if (id == IOksaChannelDetails::iid && settings.details.offered)
        return static_cast<IOksaChannelDetails*>(new ChannelDetails(device, layout));
    if (id == IOksaRatioControl::iid && settings.ratio.offered)
        return static_cast<IOksaRatioControl*>(new RatioControl(device));
    if (id == IOksaHandleSource::iid && settings.offersHandles)
        return static_cast<IOksaHandleSource*>(new HandleSource(device));
    return nullptr;
}

IOksaDriverExtension* createMonitoring(LoopbackDevice& device) {
    return new Monitoring(device);
}

} // namespace Standin
