// What the client asks of a device. Most of it is passed on to the driver.
#include "devices/device/device.h"

#include "base/text/string.h"
#include "devices/results.h"
#include "drivers/control_lock.h"

namespace Kestrova::Quarn {

const char16_t* Device::getName() {
    const QueryScope query;
    // The text belongs to the device, not to the caller. A detached device answers null although
    // `name` still holds the last driver's.
    return driver ? name->c_str() : nullptr;
}

Result Device::showControlPanel() {
    const ControlScope control;
    // The panel's message loop may lead the host to close this device.
    const FPtr<OksaDevice> shown = driver;
    // The extra reference keeps the driver alive until its panel returns, even if `detachDriver`
    // resets the member meanwhile.
    return resultOf(shown && shown->showControlPanel());
}

Result Device::getDriverStatusFlag(bool* state) {
    const QueryScope query;
    // Without a driver, `state` is left as it was.
    return driver ? driver->queryStatusFlag(state) : kResultFalse;
}

bool Device::canReportOverload() {
    const QueryScope query;
    return driver && driver->isOverloadReportSupported();
}

bool* Device::getState(bool* state) {
    if (state)
        *state = false;
    return state;
}

// Latencies

Result Device::getLatencies(int64_t* input, int64_t* output) {
    if (!input || !output)
        return kResultFalse;
    // These are the figures that the last refresh stored. Neither the driver nor a lock is
    // involved, unlike in `getDriverLatencies`.
    const LatencyPair::Frames frames = latencies.load();
    *input = frames.input;
    *output = frames.output;
    // Two zeros count as not known, while 0 and 64 succeed.
    return resultOf(*input != 0 || *output != 0);
}

Result Device::getDriverLatencies(int64_t* input, int64_t* output) {
    if (!input || !output)
        return kResultFalse;
    // It does not wait: when another thread holds the lock, the answer is the same as without a
    // driver, two zeros and `kResultFalse`.
    const ScopedTryLock guard(driverLock);
    const std::optional<DriverLatencies> latencies = guard ? askDriverLatencies() : std::nullopt;
    *input = latencies ? latencies->input : 0;
    *output = latencies ? latencies->output : 0;
    return resultOf(latencies.has_value());
}

std::optional<Device::DriverLatencies> Device::askDriverLatencies() const {
    DriverLatencies latencies;
    // What a refusing driver may have written to one of the two is thrown away with the local.
    if (driver && driver->getLatencies(&latencies.input, &latencies.output))
        return latencies;
    return std::nullopt;
}

bool Device::getDriverBufferSamples(int64_t* input, int64_t* output) {
    const QueryScope query;
    uint32_t inputSamples = 0;
    uint32_t outputSamples = 0;
    // On failure neither target is written. On success either may be null, and the client gets
    // only the other.
    if (!driver || !driver->getInternalBufferSamples(&inputSamples, &outputSamples))
        return false;
    if (input)
        *input = inputSamples;
    if (output)
        *output = outputSamples;
    return true;
}

// Time code

ITimePositionSource* Device::getTimePositionSource() {
    const QueryScope query;
    // The device is itself the source, so the pointer is good only as long as the device.
    return driver && driver->isTimeCodeSupported() ? this : nullptr;
}

Result Device::setTimePositionListener(ITimePositionListener* listener) {
    const ControlScope control;
    if (!getTimePositionSource()) {
        // The listener would come back to life with the next driver, when the client may have freed it.
        if (!listener)
            timePositionListener = nullptr;
        return kResultFalse;
    }
    // A refusal matters only when a listener is being set. When one is being removed it is
    // ignored, since the listener is not counted and must not be called after the client lets go
    // of it.
    if (!driver->setTimeCodeReading(listener != nullptr) && listener)
        return kFailure;
    // Stored only after the driver has agreed, so a failed call leaves the earlier listener in
    // place. `attachDriver` reads it to turn time code on in a new driver.
    timePositionListener = listener;
    return kResultOk;
}

// Clock sources

int32_t Device::getClockSourceCount() {
    const QueryScope query;
    return driver ? driver->getClockSourceCount() : 0;
}

Result Device::getClockSourceName(int32_t index, IStringResult* text) {
    const QueryScope query;
    FString found;
    // A null `text` is allowed, and the result then just tells whether the driver has a name for
    // `index`.
    if (!driver || !driver->getClockSourceName(index, found))
        return kResultFalse;
    if (text)
        text->setText(found.text8());
    return kResultOk;
}

int32_t Device::getCurrentClockSource() {
    const QueryScope query;
    // Without a driver the answer is -1, because 0 could be taken for the first source.
    return driver ? driver->getCurrentClockSource() : -1;
}

Result Device::setClockSource(int32_t index) {
    const ControlScope control;
    return resultOf(driver && driver->setClockSource(index));
}

// Ratio

bool Device::isRatioSupported(double ratio) {
    const QueryScope query;
    return driver && driver->isRatioSupported(ratio);
}

bool Device::hasRatioControl() {
    const QueryScope query;
    return driver && driver->hasRatioControl();
}

double Device::getRatio() {
    const QueryScope query;
    // Without a driver the ratio is 1.0, which changes nothing when multiplied in.
    return driver ? driver->getRatio() : 1.0;
}

bool Device::setRatio(double ratio) {
    // Changing the ratio takes the control scope, where the questions about it above make do with
    // a query scope.
    const ControlScope control;
    return driver && driver->setRatio(ratio);
}

} // namespace Kestrova::Quarn
