// The control side of a start and a stop. It orders fades and waits for the drain; the audio threads
// carry them out.
#include "devices/device/device.h"

#include "devices/clock.h"
#include "devices/manager/device_manager.h"

namespace Kestrova::Quarn {

bool Device::start() {
    if (isDriverStarted())
        return true;
    if (!buffersReady || !driver)
        return false;

    endStream();
    stopEvent.reset();
    beginFadeIn();
    if (!driver->start()) {
        endStream();
        return false;
    }
    // Some drivers admit to direct monitoring only once they run.
    updateGainMatrix();
    return true;
}

bool Device::stop(bool immediate) {
    if (!isDriverStarted())
        return true;
    fadeOutAndWait(immediate);
    const bool stopped = driver->stop();

    const ScopedLock guard(manager.lock);
    heldList.reset();
    return stopped;
}

void Device::restartWithFade() {
    fadeOutAndWait(true);
    stream.stampsChecked = true;
    beginFadeIn();
}

void Device::beginFadeIn() {
    fadeLength = Fade::samplesFor(currentRate());
    fadeInDue = true;
    stream.runState = DeviceRunState::fadingIn;
    stream.stopped = false;
}

void Device::fadeOutAndWait(bool immediate) {
    int32_t timeoutMs = kLongestWaitMs;
    if (immediate) {
        timeoutMs = waitBoundMs(2, getBufferSize(), currentRate(), stream.periodNs);
        cutOff();
    } else {
        fadeLength = Fade::samplesFor(currentRate());
        stream.runState = DeviceRunState::fadingOut;
        // Not a sample has been played, and a block that begins from here on plays none.
        if (fadeInDue)
            cutOff();
    }

    // A driver that has stalled counts no buffers down.
    if (!stopEvent.wait(timeoutMs))
        endStream();
    stopEvent.reset();

    const ScopedLock guard(processingLock);
    resetInputFifos();
}

/// Has the next buffer be silence, and the last.
void Device::cutOff() {
    stream.drainCount = 1;
    stream.runState = DeviceRunState::draining;
    stream.alignment = Alignment::none;
}

/// Ends the stream without the help of the driver's thread, which is kept out meanwhile.
void Device::endStream() {
    const ScopedLock guard(manager.lock);
    stream.reset();
    stamps.restart();
    heldList.reset();
}

void Device::resetInputFifos() {
    for (InputPort* const port : active.inputs)
        port->resetFifo();
}

} // namespace Kestrova::Quarn
