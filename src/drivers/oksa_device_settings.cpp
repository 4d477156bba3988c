// Sample rate, latencies, clock sources, time code and the control panel.
#include "drivers/oksa_device.h"

#include "base/text/string.h"
#include "drivers/guarded.h"

namespace Kestrova::Quarn {

// An empty result stands for a missing driver as well as for a failed call, so callers need not
// know a special rate for it.
std::optional<double> OksaDevice::querySampleRate() const {
    double rate = 0;
    if (!driver || !guardedOk([&] { return driver->getSampleRate(&rate); }))
        return std::nullopt;
    return rate;
}

bool OksaDevice::supportsSampleRate(double rate) const {
    return driver && guardedOk([&] { return driver->supportsSampleRate(rate); });
}

bool OksaDevice::setSampleRate(double rate) {
    return driver && guardedOk([&] { return driver->setSampleRate(rate); });
}

bool OksaDevice::getLatencies(int32_t* input, int32_t* output) const {
    return driver && guardedOk([&] { return driver->getLatencies(input, output); });
}

bool OksaDevice::getInternalBufferSamples(uint32_t* input, uint32_t* output) const {
    OksaInternalBuffers buffers{};
    // The caller's variables are written only after the driver has answered; on failure both keep
    // their values.
    if (!command(OksaCommand::getInternalBufferSamples, &buffers))
        return false;
    *input = buffers.input;
    *output = buffers.output;
    return true;
}

bool OksaDevice::showControlPanel() {
    return driver && guardedOk([this] { return driver->controlPanel(); });
}

bool OksaDevice::setTimeCodeReading(bool enable) {
    const OksaCommand selector = enable ? OksaCommand::enableTimeCode : OksaCommand::disableTimeCode;
    return timeCodeSupported && command(selector);
}

// Clock sources

struct OksaDevice::ClockSources {
    OksaClockSource entries[kOksaMaxClockSources] = {};
    int32_t count = 0;
};

/// Empty when the driver fails.
OksaDevice::ClockSources OksaDevice::readClockSources() const {
    ClockSources sources;
    // Goes in as the room in `entries` and comes back as the number of sources. The clamp keeps a
    // wrong answer within the array: -1 becomes 0.
    int32_t count = kOksaMaxClockSources;
    if (driver && guardedOk([&] { return driver->getClockSources(sources.entries, &count); }))
        sources.count = std::clamp(count, 0, kOksaMaxClockSources);
    return sources;
}

// The list is read from the driver again at each call, so a count may be out of date by the time a
// name is asked for.
int32_t OksaDevice::getClockSourceCount() const {
    return readClockSources().count;
}

// `position` is a place in the list just read, not the `index` that a source carries and
// `setClockSource` takes.
bool OksaDevice::getClockSourceName(int32_t position, FString& name) const {
    const ClockSources sources = readClockSources();
    if (position < 0 || position >= sources.count)
        return false;
    name = FString(std::string(fieldText(sources.entries[position].name)).c_str());
    return true;
}

// Gives the source's own `index`, which may differ from its place in the list. The result is -1
// when no source is marked as current or the driver fails.
int32_t OksaDevice::getCurrentClockSource() const {
    const ClockSources sources = readClockSources();
    for (const OksaClockSource& source : std::span(sources.entries, sources.count))
        if (source.isCurrent)
            return source.index;
    return -1;
}

// Choosing the source that is already current succeeds without a call to the driver's
// `setClockSource`.
bool OksaDevice::setClockSource(int32_t index) {
    return driver &&
           (index == getCurrentClockSource() || guardedOk([&] { return driver->setClockSource(index); }));
}

} // namespace Kestrova::Quarn
