// The wrapper's life: opening, buffers, start and stop, closing.
#include "drivers/oksa_device.h"

#include "drivers/guarded.h"

namespace Kestrova::Quarn {

OksaDevice::OksaDevice(IOksaDriver* driver, IOksaManager* manager) : driver(driver), manager(manager) {}

// Once the constructor that it delegates to has returned, an exception here runs the destructor.
OksaDevice::OksaDevice(IOksaDriver* driver, const char* driverId, IOksaManager* manager)
    : OksaDevice(driver, manager) {
    this->driverId = DualText(driverId ? driverId : "");
    takeInstanceSlot();
    if (driver)
        probeDriver();
    buildChannels();
}

OksaDevice::~OksaDevice() {
    disposeBuffers();
    freeInstanceSlot();
    guardedReset(ratioControl);
    guardedReset(channelDetails);
    giveExtensionBack();
    if (manager)
        manager->closeDriver(driver);
    else if (driver)
        guarded([this] { driver->release(); });
}

void OksaDevice::probeDriver() {
    char name[kOksaDriverNameSize] = {};
    guarded([&] { driver->getDriverName(name); });
    driverName = DualText(fieldText(name));

    int32_t minimum = 0, maximum = 0, preferred = 0, granularity = 0;
    if (guardedOk([&] { return driver->getBufferSize(&minimum, &maximum, &preferred, &granularity); }) &&
        preferred > 0 && preferred <= kLargestBufferSize)
        bufferSize = preferred;

    outputReadySupported = guardedOk([this] { return driver->outputReady(); });
    timeCodeSupported = command(OksaCommand::probeTimeCode) || command(OksaCommand::enableTimeCode);
    overloadReportSupported = command(OksaCommand::probeOverloadReport);
    initMonitoring();

    channelDetails = guardedQuery<IOksaChannelDetails>(driver);
    uint32_t timingMode = 0;
    if (channelDetails && guardedOk([&] { return channelDetails->getTimingMode(&timingMode); }))
        relaxedTimestampCheck = timingMode == kOksaRelaxedTiming;
    ratioControl = guardedQuery<IOksaRatioControl>(driver);

    // Drivers are asked for their rate before their channels, though the answer is not needed yet.
    querySampleRate();
}

bool OksaDevice::command(OksaCommand selector, void* parameter) const {
    return driver && guardedAnswer([&] { return driver->command(selector, parameter) == kOksaCommandDone; });
}

bool OksaDevice::createBuffers() {
    if (!driver || bufferSize == 0 || instanceSlot < 0)
        return false;
    const bool wasStarted = started;
    if (buffersCreated)
        disposeBuffers();

    std::vector<OksaChannel*> active;
    std::vector<OksaBufferInfo> infos;
    infos.reserve(1); // The driver gets an address even for no channel at all.
    for (const bool isInput : {true, false})
        for (const FPtr<OksaChannel>& channel : isInput ? inputs : outputs)
            if (channel->isActive()) {
                active.push_back(channel.get());
                infos.push_back({isInput, channel->getChannel(), {}});
            }

    const auto count = static_cast<int32_t>(infos.size());
    const OksaCallbacks* const callbacks = &callbackSets[instanceSlot];
    if (!guardedOk([&] { return driver->createBuffers(infos.data(), count, bufferSize, callbacks); }))
        return false;
    for (int32_t index = 0; index < count; ++index)
        active[index]->setBuffers(infos[index].buffers[0], infos[index].buffers[1]);
    buffersCreated = true;

    return !wasStarted || start();
}

void OksaDevice::disposeBuffers() {
    stop();
    if (!buffersCreated)
        return;
    for (const Channels* channels : {&inputs, &outputs})
        for (const FPtr<OksaChannel>& channel : *channels)
            channel->setBuffers(nullptr, nullptr);
    // Whatever the driver does, its buffers are not used again.
    guarded([this] { driver->disposeBuffers(); });
    buffersCreated = false;
}

bool OksaDevice::start() {
    if (!driver)
        return false;
    if (started)
        return true;

    clearOutputBuffers();
    // The first buffer switch may come before `start` returns.
    started = true;
    if (!guardedOk([this] { return driver->start(); })) {
        started = false;
        return false;
    }
    initMonitoring();
    return true;
}

bool OksaDevice::stop() {
    if (!started)
        return true;
    // Destructors come this way too, and an exception there would end the host.
    const bool stopped = guardedOk([this] { return driver->stop(); });
    started = false;
    return stopped;
}

void OksaDevice::clearOutputBuffers() {
    for (const FPtr<OksaChannel>& channel : outputs)
        channel->clearBuffers(bufferSize);
}

void OksaDevice::playSilence(int32_t bufferIndex) {
    if (!started)
        return;
    for (const FPtr<OksaChannel>& channel : outputs)
        channel->clearBuffer(bufferIndex, bufferSize);
}

} // namespace Kestrova::Quarn
