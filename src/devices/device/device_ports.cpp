// Which ports a device has, and their buffers.
#include "devices/device/device.h"

#include <algorithm>
#include <string_view>

namespace Kestrova::Quarn {

int32_t Device::getPortCount(PortDirection direction) {
    return static_cast<int32_t>(portsOf(direction).size());
}

IPort* Device::getPort(PortDirection direction, int32_t index) {
    const std::span ports = portsOf(direction);
    return index >= 0 && index < std::ssize(ports) ? ports[index].get() : nullptr;
}

std::span<const FPtr<Port>> Device::portsOf(PortDirection direction) const {
    switch (direction) {
    case PortDirection::input: return *inputs;
    case PortDirection::output: return *outputs;
    }
    return {};
}

Result Device::requestPortActivation(Port* port, bool state) {
    if (!port)
        return kResultFalse;
    activations.request(*port, state);
    return kResultOk;
}

void Device::applyPortActivations() {
    activations.apply(*outputs);
    buffersReady = false;
}

// One port for each channel of a new driver

void Device::syncPorts() {
    syncPorts<InputPort>(inputs, driver->getInputs());
    syncPorts<OutputPort>(outputs, driver->getOutputs());
}

/// Each port takes the first channel of its name that no other has taken, or is dropped. The channels
/// that are left get new ports, at the end.
template <class PortType>
void Device::syncPorts(Published<PortList>& ports, const OksaDevice::Channels& channels) {
    std::vector<OksaChannel*> untaken;
    for (const auto& channel : channels)
        untaken.push_back(channel.get());

    PortList synced;
    for (const auto& port : *ports) {
        const auto match =
            std::ranges::find(untaken, std::string_view(port->getName()), &OksaChannel::getName8);
        if (match == untaken.end()) {
            activations.forget(*port);
            port->leaveDevice();
            continue;
        }
        port->setChannel(*match);
        port->refreshMonitorEnabled();
        untaken.erase(match);
        synced.push_back(port);
    }
    for (OksaChannel* const channel : untaken)
        synced.push_back(makeOwned<PortType>(channel, this));
    ports.publish(std::move(synced));
}

// Buffers

bool Device::prepare(const BlockLayout& layout) {
    active = {};
    buffersReady = false;
    PortActivations::ensureTwoActiveOutputs(*outputs);
    const bool created = !driver || driver->createBuffers();

    const int32_t widestInput = preparePorts(*inputs, active.inputs, layout);
    const int32_t widestOutput = preparePorts(*outputs, active.outputs, layout);
    inputFifoFrames = active.inputs.empty() ? 0 : active.inputs.front()->fifoCapacity();

    releaseScratch();
    scratch =
        AlignedBlock(int64_t{std::max(widestInput, widestOutput)} * layout.blockFrames, layout.alignment);
    buffersReady = created;
    return buffersReady;
}

/// Adds the ports that will move samples to `transferring`, and answers the bytes of their widest sample.
template <class PortType>
int32_t Device::preparePorts(const PortList& ports, std::vector<PortType*>& transferring,
                             const BlockLayout& layout) {
    int32_t widest = 0;
    for (const auto& port : ports) {
        port->releaseFifo();
        if (port->isActive() && port->bytesPerSample() > 0) {
            port->createBuffer(getBufferSize(), layout);
            transferring.push_back(static_cast<PortType*>(port.get()));
            widest = std::max(widest, port->bytesPerSample());
        } else if (port->isActive()) {
            active.silent.push_back(port.get());
        }
        port->prepareBuffer(layout);
    }
    return widest;
}

} // namespace Kestrova::Quarn
