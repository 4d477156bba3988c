// A device's share of a block, on the processing thread. Nothing here waits or allocates.
//
// A direct block is converted straight out of and into the driver's halves. Any other goes through the
// FIFOs, by way of the scratch buffer.
#include "devices/device/device.h"

#include "devices/device/sample_conversion.h"

namespace Kestrova::Quarn {
namespace {

/// Null only when the client has freed the buffer itself.
template <class Sample>
Sample* samplesOf(Port& port) {
    return static_cast<Sample*>(port.getSampleBuffer()->getData());
}

} // namespace

template <class Sample>
void Device::silence(Port& port, int32_t frames) {
    DSP::IBufferOps<Sample>& kernels = *primitives.impl;
    if (Sample* const samples = samplesOf<Sample>(port))
        kernels.fillAlternating(frames, samples, 0);
}

// Input

template <class Sample>
void Device::processInputs(const Block& block) {
    // Another thread may be resetting the FIFOs; one silent block is better than a late one.
    const ScopedTryLock guard(processingLock);
    const bool available = guard && (block.direct || isAligned());

    for (InputPort* const port : active.inputs)
        if (!available || !readInput<Sample>(*port, block))
            silence<Sample>(*port, block.frames);
    for (Port* const port : active.silent)
        silence<Sample>(*port, block.frames);
}

template <class Sample>
bool Device::readInput(InputPort& port, const Block& block) {
    void* const source = block.direct ? port.getDriverHalf(block.bufferIndex) : scratch.data();
    if (!source ||
        (!block.direct && port.readFifo(positionOffset + block.position, source) != Transfer::done))
        return false;

    port.runPortFilters(block, source);
    if (Sample* const samples = samplesOf<Sample>(port))
        convertInput(*converter.impl, port.format(), source, samples, block.frames);
    return true;
}

// Output

template <class Sample>
void Device::processOutputs(const Block& block) {
    if (!block.direct && !isAligned()) {
        // The block has nowhere to go, and must not be heard in the next.
        for (OutputPort* const port : active.outputs)
            silence<Sample>(*port, block.frames);
        return;
    }

    using enum DeviceRunState;
    const DeviceRunState state = takeUpFade();
    const bool fading = state == fadingIn || state == fadingOut;
    for (OutputPort* const port : active.outputs) {
        Sample* const samples = samplesOf<Sample>(*port);
        if (!samples)
            continue;
        if (fading)
            fade.apply<Sample>(*splitters.impl, samples, block.frames);
        else if (state != running)
            silence<Sample>(*port, block.frames);
        writeOutput(*port, samples, block);
    }
    if (fading)
        fade.advance(block.frames);
}

template <class Sample>
void Device::writeOutput(OutputPort& port, Sample* samples, const Block& block) {
    void* const destination = block.direct ? port.getDriverHalf(block.bufferIndex) : scratch.data();
    if (destination) {
        convertOutput(*converter.impl, port.format(), samples, destination, block.frames);
        port.runPortFilters(block, destination);
    }
    if (!block.direct &&
        port.writeFifo(positionOffset + block.position + block.headroom, destination) != Transfer::done)
        stream.outputFailed = true;
}

// Fades

/// Begins the fade that the control side has ordered, and answers the state that this block is in.
/// A fade turns only here, between two blocks, so the gain never jumps and is the same on every port.
DeviceRunState Device::takeUpFade() {
    if (fadeInDue && fadeInDue.exchange(false))
        fade = Fade::in(fadeLength);
    const DeviceRunState state = stream.runState;
    if (state == DeviceRunState::fadingOut && !fade.isFalling)
        fade = fade.turned(fadeLength);
    return state;
}

void Device::advanceStopState(const Block& block) {
    using enum DeviceRunState;
    DeviceRunState state = stream.runState;
    if (fadeInDue || !fade.isOver())
        return;

    // The control side may have moved on meanwhile, and then has its way.
    if (state == fadingIn && !fade.isFalling) {
        stream.runState.compare_exchange_strong(state, running);
    } else if (state == fadingOut && fade.isFalling) {
        stream.drainCount = buffersToDrain(block);
        stream.runState.compare_exchange_strong(state, draining);
    }
}

/// How many buffers it takes until this block has passed the FIFO and the driver.
int64_t Device::buffersToDrain(const Block& block) {
    int64_t inputLatencyUnused = 0;
    int64_t inDriver = 0;
    getDriverLatencies(&inputLatencyUnused, &inDriver);
    const int64_t inFifo = block.headroom > block.frames ? block.headroom / 2 : 0;
    return divideRoundingUp(block.frames + inFifo + std::max<int64_t>(inDriver, 0),
                            std::max(getBufferSize(), 1));
}

template void Device::processInputs<float>(const Block&);
template void Device::processInputs<double>(const Block&);
template void Device::processOutputs<float>(const Block&);
template void Device::processOutputs<double>(const Block&);

} // namespace Kestrova::Quarn
