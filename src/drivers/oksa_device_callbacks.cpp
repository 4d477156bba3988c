// The way from a driver's callback to the listener of its wrapper.
#include "drivers/oksa_device.h"

#include "drivers/guarded.h"

#include <utility>

namespace Kestrova::Quarn {
namespace {

/// The answer to `OksaMessage::isSupported`. Overloads are heard too, but drivers are not told so.
bool isAdvertised(OksaMessage selector) {
    using enum OksaMessage;
    // A selector that is missing here is answered with 0 when a driver asks about it, even if
    // `onMessage` acts on it.
    return selector == hostRevision || selector == resetRequest || selector == resyncRequest ||
           selector == latenciesChanged || selector == probeA || selector == probeB;
}

} // namespace

// The callbacks carry no pointer to a device, so the slot number is compiled into them instead:
// every slot has its own four functions, and those of slot 2 look up `instances[2]` at each call.
// The device itself does the work; these functions only find it.
struct OksaDevice::Trampolines {
    template <int32_t slot>
    static void bufferSwitchTrampoline(int32_t bufferIndex, int32_t directProcess) {
        // The slot is read once into a local, so the test and the call see the same device even if
        // another thread empties the slot in between. An empty slot makes the call do nothing.
        if (OksaDevice* device = instances[slot])
            device->onBufferSwitch(bufferIndex, directProcess != 0);
    }

    template <int32_t slot>
    static void sampleRateChangedTrampoline(double /*rate*/) {
        // The new rate is not passed on. The listener gets a plain event and can ask for the rate
        // through `querySampleRate`.
        if (OksaDevice* device = instances[slot])
            device->onSampleRateChanged();
    }

    template <int32_t slot>
    static int32_t messageTrampoline(OksaMessage selector, int32_t value, void* message, double* opt) {
        OksaDevice* device = instances[slot];
        // An empty slot answers 0, as `onMessage` does for a selector that it does not know.
        return device ? device->onMessage(selector, value, message, opt) : 0;
    }

    template <int32_t slot>
    static OksaTimeInfo* bufferSwitchWithTimeTrampoline(OksaTimeInfo* info, int32_t bufferIndex,
                                                        int32_t directProcess) {
        OksaDevice* device = instances[slot];
        if (!device)
            return nullptr;
        device->onBufferSwitchWithTime(info, bufferIndex, directProcess != 0);
        return info;
    }

    template <int32_t... slots>
    static constexpr std::array<OksaCallbacks, kMaxInstances> sets(std::integer_sequence<int32_t, slots...>) {
        // The pack expands in ascending order, so set n holds the functions that read
        // `instances[n]`. A device must therefore give its driver the set with the number of its
        // own slot.
        return {OksaCallbacks{bufferSwitchTrampoline<slots>, sampleRateChangedTrampoline<slots>,
                              messageTrampoline<slots>, bufferSwitchWithTimeTrampoline<slots>}...};
    }
};

constinit std::array<std::atomic<OksaDevice*>, OksaDevice::kMaxInstances> OksaDevice::instances{};

constinit const std::array<OksaCallbacks, OksaDevice::kMaxInstances> OksaDevice::callbackSets =
    Trampolines::sets(std::make_integer_sequence<int32_t, kMaxInstances>());

// Takes the first free slot. When all are taken, `instanceSlot` stays negative; a device that
// already has a slot keeps it, as the loop then does not start.
void OksaDevice::takeInstanceSlot() {
    // The exchange tests and fills a slot in one step, so two threads cannot get the same one. A
    // failed exchange writes the pointer it found into `none`, which is why `none` is declared
    // anew in each turn.
    for (int32_t slot = 0; slot < kMaxInstances && instanceSlot < 0; ++slot)
        if (OksaDevice* none = nullptr; instances[slot].compare_exchange_strong(none, this))
            instanceSlot = slot;
}

void OksaDevice::freeInstanceSlot() {
    if (instanceSlot >= 0)
        instances[instanceSlot] = nullptr;
}

void OksaDevice::onBufferSwitch(int32_t bufferIndex, bool directProcess) {
    IOksaDriverListener* const target = listener;
    OksaInt64 position{};
    OksaInt64 time{};
    // This form of the callback brings no time, so the driver is asked for it, and the listener
    // gets a null time code. If nobody listens or the driver fails, the buffer is filled with
    // silence.
    if (target && driver && guardedOk([&] { return driver->getSamplePosition(&position, &time); }))
        target->onBufferSwitch(this, time.value(), position.value(), nullptr, bufferIndex, directProcess);
    else
        playSilence(bufferIndex);
}

void OksaDevice::outputReady() {
    if (outputReadySupported)
        guarded([this] { driver->outputReady(); });
}

// A driver may pass no time record; the position is then fetched as for the plain callback.
void OksaDevice::onBufferSwitchWithTime(OksaTimeInfo* info, int32_t bufferIndex, bool directProcess) {
    if (!info)
        onBufferSwitch(bufferIndex, directProcess);
    else if (IOksaDriverListener* const target = listener)
        target->onBufferSwitch(this, info->systemTime.value(), info->samplePosition.value(), &info->timeCode,
                               bufferIndex, directProcess);
}

void OksaDevice::onSampleRateChanged() {
    report(DriverEvent::kSampleRateChanged);
}

int32_t OksaDevice::onMessage(OksaMessage selector, int32_t value, void* /*message*/, double* /*opt*/) {
    using enum OksaMessage;
    switch (selector) {
    // For this selector `value` is itself a selector, the one that the driver asks about.
    case isSupported: return isAdvertised(static_cast<OksaMessage>(value));
    case hostRevision: return kOksaHostRevision;
    // A reset is acknowledged with 1 even when nobody listens, while the three requests below
    // answer 0 in that case.
    case resetRequest: report(DriverEvent::kReset); return 1;
    case resyncRequest: return report(DriverEvent::kResync);
    case latenciesChanged: return report(DriverEvent::kLatenciesChanged);
    case overload: return report(DriverEvent::kOverload);
    case probeA:
    case probeB: return 1;
    }
    return 0;
}

/// False when nobody listens.
bool OksaDevice::report(uint32_t event) {
    IOksaDriverListener* const target = listener;
    if (target)
        target->onDriverEvent(this, event);
    return target != nullptr;
}

} // namespace Kestrova::Quarn
