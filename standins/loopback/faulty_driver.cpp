/*
 * Asks `device.admit` at the start of each driver call and hands admitted ones to
 * `LoopbackDriver`; some answers are then altered on their way back to the host. A refused call
 * mostly returns `kLoopbackFailed` without touching the caller's fields, while `stop` and
 * `disposeBuffers` do their work regardless. Texts are overwritten and numbers replaced only after
 * the real values are in place. The faults are read from the device's locked state at each use, so
 * a change between two calls shows in the next.
 */
#include "standins/loopback/faulty_driver.h"

#include "standins/loopback/fields.h"

namespace Standin {

namespace {
using Sound = LoopbackDriver;
}

// The lock is a temporary that is gone once the condition is evaluated, so the text is filled
// without it. The span must cover the whole field, since the terminator has to go too.
void FaultyDriver::spoilIfAsked(std::span<char> text) {
    if (device.state.lock()->faults.unterminatedTexts)
        spoilText(text);
}

// An empty member keeps the truth, but a set 0 is a lie like any other: with a true 256, the host
// sees 0. `*value` is read as the fallback, so it must hold the real answer first.
void FaultyDriver::lieIfAsked(std::optional<int32_t> LoopbackFaults::*lie, int32_t* value) {
    *value = (device.state.lock()->faults.*lie).value_or(*value);
}

// Calls that can be wrong in more than their result

void FaultyDriver::getDriverName(char* name) {
    if (!device.admit(Call::getDriverName))
        return;
    Sound::getDriverName(name);
    spoilIfAsked({name, kOksaDriverNameSize});
}

void FaultyDriver::getErrorMessage(char* text) {
    if (!device.admit(Call::getErrorMessage))
        return;
    const std::span field(text, kOksaErrorMessageSize);
    // The lock lasts until the end of this statement, so the message cannot change while it is
    // copied.
    writeText(field, device.state.lock()->faults.errorMessage);
    spoilIfAsked(field);
}

int32_t FaultyDriver::getChannels(int32_t* inputs, int32_t* outputs) {
    if (!device.admit(Call::getChannels))
        return kLoopbackFailed;
    const int32_t result = Sound::getChannels(inputs, outputs);
    // Either count can be replaced without the other, and `result` stays that of the real call.
    lieIfAsked(&LoopbackFaults::inputCount, inputs);
    lieIfAsked(&LoopbackFaults::outputCount, outputs);
    return result;
}

int32_t FaultyDriver::getChannelInfo(OksaChannelInfo* info) {
    if (!device.admit(Call::getChannelInfo))
        return kLoopbackFailed;
    const int32_t result = Sound::getChannelInfo(info);
    spoilIfAsked(info->name);
    return result;
}

int32_t FaultyDriver::getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred,
                                    int32_t* granularity) {
    if (!device.admit(Call::getBufferSize))
        return kLoopbackFailed;
    const int32_t result = Sound::getBufferSize(minimum, maximum, preferred, granularity);
    // Only the preferred size is replaced, so it may end up outside the reported minimum and
    // maximum.
    lieIfAsked(&LoopbackFaults::bufferSize, preferred);
    return result;
}

int32_t FaultyDriver::getClockSources(OksaClockSource* sources, int32_t* count) {
    if (!device.admit(Call::getClockSources))
        return kLoopbackFailed;
    const int32_t result = Sound::getClockSources(sources, count);
    // Comes before the count is replaced: with 1 real source and a reported 100, the loop would
    // otherwise run past the entries.
    for (OksaClockSource& source : std::span(sources, *count))
        spoilIfAsked(source.name);
    lieIfAsked(&LoopbackFaults::clockSourceCount, count);
    return result;
}

// Calls that do their work even when they fail

int32_t FaultyDriver::stop() {
    // The answer is kept for the end, as returning on a refusal would skip the real stop.
    const bool admitted = device.admit(Call::stop);
    const int32_t result = Sound::stop();
    return admitted ? result : kLoopbackFailed;
}

int32_t FaultyDriver::disposeBuffers() {
    const bool admitted = device.admit(Call::disposeBuffers);
    const int32_t result = Sound::disposeBuffers();
    return admitted ? result : kLoopbackFailed;
}

// Calls that simply fail

int32_t FaultyDriver::init(void* systemHandle) {
    // A refusal is 0, which every other operation answers for success.
    return device.admit(Call::init) ? Sound::init(systemHandle) : 0;
}

// The conditional evaluates only one side, so a refused start never reaches the real driver.
int32_t FaultyDriver::start() {
    return device.admit(Call::start) ? Sound::start() : kLoopbackFailed;
}

int32_t FaultyDriver::getLatencies(int32_t* input, int32_t* output) {
    return device.admit(Call::getLatencies) ? Sound::getLatencies(input, output) : kLoopbackFailed;
}

int32_t FaultyDriver::supportsSampleRate(double rate) {
    return device.admit(Call::supportsSampleRate) ? Sound::supportsSampleRate(rate) : kLoopbackFailed;
}

int32_t FaultyDriver::getSampleRate(double* rate) {
    return device.admit(Call::getSampleRate) ? Sound::getSampleRate(rate) : kLoopbackFailed;
}

int32_t FaultyDriver::setSampleRate(double rate) {
    return device.admit(Call::setSampleRate) ? Sound::setSampleRate(rate) : kLoopbackFailed;
}

int32_t FaultyDriver::setClockSource(int32_t index) {
    return device.admit(Call::setClockSource) ? Sound::setClockSource(index) : kLoopbackFailed;
}

int32_t FaultyDriver::getSamplePosition(OksaInt64* samplePosition, OksaInt64* systemTime) {
    return device.admit(Call::getSamplePosition) ? Sound::getSamplePosition(samplePosition, systemTime)
                                                 : kLoopbackFailed;
}

int32_t FaultyDriver::createBuffers(OksaBufferInfo* infos, int32_t count, int32_t bufferSize,
                                    const OksaCallbacks* callbacks) {
    return device.admit(Call::createBuffers) ? Sound::createBuffers(infos, count, bufferSize, callbacks)
                                             : kLoopbackFailed;
}

int32_t FaultyDriver::controlPanel() {
    return device.admit(Call::controlPanel) ? Sound::controlPanel() : kLoopbackFailed;
}

int32_t FaultyDriver::command(OksaCommand selector, void* parameter) {
    return device.admit(Call::command) ? Sound::command(selector, parameter) : kLoopbackFailed;
}

int32_t FaultyDriver::outputReady() {
    return device.admit(Call::outputReady) ? Sound::outputReady() : kLoopbackFailed;
}

} // namespace Standin
