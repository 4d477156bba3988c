/*
 * Answers the driver interface from two sources: a layout copied at construction, for the name,
 * channels and preferred buffer size, and the device's live settings, for rates, clocks and extra
 * latency. `createBuffers` makes a stream and shares it with the device, whose control calls reach
 * it there, while the driver starts, stops and times it through its own reference.
 * `disposeBuffers` closes it and drops both references, after which buffers can be created again.
 */
#include "standins/loopback/driver.h"

#include "standins/loopback/extensions.h"
#include "standins/loopback/fields.h"
#include "standins/loopback/stream.h"

#include <algorithm>

namespace Standin {

namespace {

int32_t resultOf(bool done) {
    return done ? kOksaOk : kLoopbackFailed;
}

// Compares exactly, so a rate has to equal a listed one to the last bit.
bool hasRate(const LoopbackSettings& settings, double rate) {
    return std::ranges::count(settings.sampleRates, rate) > 0;
}

} // namespace

// `layout` is declared before `frames` in the class and so is ready when `frames` reads it.
// Swapping the two declarations would break this.
LoopbackDriver::LoopbackDriver(LoopbackDevice& device, const Uid& interfaceId)
    : device(device), interfaceId(interfaceId), layout(device.settings()), frames(layout.bufferSize) {}

// Closes the stream of a driver that is released without `disposeBuffers`. With no stream the call
// does nothing, and its failure is ignored.
LoopbackDriver::~LoopbackDriver() {
    LoopbackDriver::disposeBuffers();
}

Result LoopbackDriver::queryInterface(const Uid* id, void** obj) {
    const Result result = Object::queryInterface(id, obj);
    // Only an id that the driver itself does not know goes on to the optional interfaces. Each
    // such query makes a new object, so asking twice for one interface gives two with separate
    // state.
    if (result != kNoInterface)
        return result;
    *obj = createOptionalInterface(device, layout, *id);
    return *obj ? kResultOk : kNoInterface;
}

void* LoopbackDriver::findInterface(const Uid& id) {
    return id == interfaceId || id == IUnknown::iid ? unknown() : nullptr;
}

int32_t LoopbackDriver::init(void* systemHandle) {
    device.state.lock()->records.systemHandle = systemHandle;
    return kOksaReady;
}

// `name` must have room for `kOksaDriverNameSize` characters.
void LoopbackDriver::getDriverName(char* name) {
    writeText(std::span(name, kOksaDriverNameSize), layout.name);
}

// Channels and sizes

int32_t LoopbackDriver::getChannels(int32_t* inputs, int32_t* outputs) {
    *inputs = static_cast<int32_t>(layout.inputs.size());
    *outputs = static_cast<int32_t>(layout.outputs.size());
    return kOksaOk;
}

// The caller fills in `isInput` and `channel` as the question. For a channel that does not exist,
// `info` is left untouched.
int32_t LoopbackDriver::getChannelInfo(OksaChannelInfo* info) {
    const LoopbackChannel* const channel = layout.findChannel(info->isInput, info->channel);
    if (channel)
        describeChannel(*channel, *info);
    return resultOf(channel);
}

int32_t LoopbackDriver::getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred,
                                      int32_t* granularity) {
    *preferred = layout.bufferSize;
    *minimum = 1;
    *maximum = INT32_MAX;
    *granularity = 1;
    return kOksaOk;
}

// Buffers of 256 frames and an extra input latency of 32 give 288. Before the first
// `createBuffers`, the preferred size stands in for the buffers. This takes the device's lock, so
// it must not be called with the lock held.
int32_t LoopbackDriver::getLatencies(int32_t* input, int32_t* output) {
    const auto state = device.state.lock();
    *input = frames + state->settings.extraInputLatency;
    *output = frames + state->settings.extraOutputLatency;
    return kOksaOk;
}

// The clock

int32_t LoopbackDriver::supportsSampleRate(double rate) {
    return resultOf(hasRate(device.state.lock()->settings, rate));
}

int32_t LoopbackDriver::getSampleRate(double* rate) {
    *rate = device.state.lock()->settings.sampleRate;
    return kOksaOk;
}

int32_t LoopbackDriver::setSampleRate(double rate) {
    // One guard covers both the check and the change, so `configure` cannot alter the list of
    // rates between them.
    const auto state = device.state.lock();
    if (!hasRate(state->settings, rate))
        return kLoopbackFailed;
    state->settings.sampleRate = rate;
    return kOksaOk;
}

// `count` brings in the room in `sources` and takes out the number written: room for 8 and two
// sources gives 2, room for 1 gives 1.
int32_t LoopbackDriver::getClockSources(OksaClockSource* sources, int32_t* count) {
    const auto state = device.state.lock();
    *count = std::min(*count, static_cast<int32_t>(state->settings.clockSources.size()));
    for (int32_t i = 0; i < *count; ++i) {
        const auto& [index, name] = state->settings.clockSources[i];
        // Clears the fields that are not set below, so nothing of the caller's old contents
        // remains.
        sources[i] = {};
        sources[i].index = index;
        sources[i].isCurrent = index == state->settings.clockSource;
        writeText(std::span(sources[i].name), name);
    }
    return kOksaOk;
}

int32_t LoopbackDriver::setClockSource(int32_t index) {
    const auto state = device.state.lock();
    // Looks for the source's own index, not its place in the list: with sources 0 and 4, 4 is
    // accepted and 1 refused.
    if (std::ranges::count(state->settings.clockSources, index, &LoopbackSettings::ClockSource::index) == 0)
        return kLoopbackFailed;
    state->settings.clockSource = index;
    return kOksaOk;
}

int32_t LoopbackDriver::getSamplePosition(OksaInt64* samplePosition, OksaInt64* systemTime) {
    if (!stream)
        return kLoopbackFailed;
    // Both values come from one stamp, so the position belongs to the time.
    const Stream::Stamp stamp = stream->stamp();
    *samplePosition = OksaInt64::from(stamp.position);
    *systemTime = OksaInt64::from(stamp.timeNs);
    return kOksaOk;
}

// The stream

int32_t LoopbackDriver::createBuffers(OksaBufferInfo* infos, int32_t count, int32_t bufferSize,
                                      const OksaCallbacks* callbacks) {
    // A second call fails until `disposeBuffers` has run. A `count` of 0 passes, and makes a
    // stream without channels.
    if (stream || count < 0 || bufferSize <= 0 || !callbacks)
        return kLoopbackFailed;
    const std::span channels(infos, count);
    const auto exists = [this](const OksaBufferInfo& info) {
        return layout.findChannel(info.isInput, info.channel);
    };
    // Checked before anything changes, so a refused call leaves the latencies and the device as
    // they were.
    if (!std::ranges::all_of(channels, exists))
        return kLoopbackFailed;

    // Set before the latencies are asked for, since they are computed from it. The qualified call
    // below skips any override in a derived class.
    frames = bufferSize;
    int32_t inputLatency = 0;
    int32_t outputLatency = 0;
    LoopbackDriver::getLatencies(&inputLatency, &outputLatency);
    // The round trip, but never less than one buffer: 256 frames without extras give 512, while
    // extras of -200 each give 56 + 56 = 112, which is raised to 256.
    const int32_t delay = std::max(inputLatency + outputLatency, bufferSize);
    stream = std::make_shared<Stream>(device, Buffers(layout, channels, bufferSize, delay), bufferSize,
                                      *callbacks);
    // Time code may have been switched on before there were buffers, so the driver remembers it
    // for each new stream.
    stream->readsTimeCode = readsTimeCode;

    const auto state = device.state.lock();
    // From here on the device's control calls find the stream, so this comes after it is fully set
    // up.
    state->stream = stream;
    state->records.buffers.assign(channels.begin(), channels.end());
    state->records.callbacks = callbacks;
    return kOksaOk;
}

int32_t LoopbackDriver::disposeBuffers() {
    if (!stream)
        return kLoopbackFailed;
    stream->close();
    // Another driver of the same device may have put its own stream here since, and that one must
    // stay. The guard ends with this statement, so the driver's reference below is dropped
    // unlocked.
    if (const auto state = device.state.lock(); state->stream == stream)
        state->stream.reset();
    stream.reset();
    return kOksaOk;
}

int32_t LoopbackDriver::start() {
    // A copy, so that the stream is started without the device's lock.
    const LoopbackSettings settings = device.settings();
    if (stream)
        stream->start(settings.stepped, settings.startPosition);
    return resultOf(stream != nullptr);
}

int32_t LoopbackDriver::stop() {
    // Without buffers this still succeeds, unlike `start`.
    if (stream)
        stream->stop();
    return kOksaOk;
}

int32_t LoopbackDriver::outputReady() {
    return resultOf(device.state.lock()->settings.outputReady);
}

// Commands

int32_t LoopbackDriver::command(OksaCommand selector, void* parameter) {
    return carryOut(selector, parameter) ? kOksaCommandDone : kLoopbackFailed;
}

bool LoopbackDriver::carryOut(OksaCommand selector, void* parameter) {
    using Support = LoopbackSettings::Support;
    const auto state = device.state.lock();
    const LoopbackSettings& settings = state->settings;
    // Every selector is noted, including those that are then refused.
    state->records.commands.push_back(selector);

    switch (selector) {
    // Only `answersProbe` says yes here, while enabling below is refused only for `none`. Any
    // other value thus denies the probe and still obeys the command.
    case OksaCommand::probeTimeCode: return settings.timeCode == Support::answersProbe;
    case OksaCommand::probeInputMonitor: return settings.directMonitoring == Support::answersProbe;
    case OksaCommand::probeOverloadReport: return settings.reportsOverloads;
    case OksaCommand::enableTimeCode:
    case OksaCommand::disableTimeCode:
        if (settings.timeCode == Support::none)
            return false;
        readsTimeCode = selector == OksaCommand::enableTimeCode;
        if (stream)
            stream->readsTimeCode = readsTimeCode;
        return true;
    case OksaCommand::setInputMonitor:
        // Noted before the answer is decided, so a request that is refused is in the records as
        // well. `parameter` must point to an `OksaInputMonitor`.
        state->records.inputMonitors.push_back(*static_cast<const OksaInputMonitor*>(parameter));
        return settings.directMonitoring != Support::none;
    case OksaCommand::getInternalBufferSamples:
        // Without configured sizes, `parameter` is not written.
        if (settings.internalBuffers)
            *static_cast<OksaInternalBuffers*>(parameter) = *settings.internalBuffers;
        return settings.internalBuffers.has_value();
    }
    return false;
}

} // namespace Standin
