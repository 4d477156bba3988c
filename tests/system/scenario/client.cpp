/*
 * Copies active inputs to outputs on the audio thread, and can hold a block back at a chosen
 * place. Each block first publishes its list, whose reference count then tells the driver's thread
 * whether that block is still at work.
 */
#include "system/scenario/client.h"

#include <cstring>

namespace Kestrova::Quarn::Scenario {

void Client::process(int64_t /*systemTimeNs*/, int64_t /*blockPosition*/, IProcessingList* devices) {
    list = devices;
    pass(Place::callback);

    const auto device = Standin::query<IDevice>(devices->at(0));
    for (int32_t index = 0; index < device->getPortCount(PortDirection::output); ++index) {
        IPort* const input = device->getPort(PortDirection::input, index);
        IPort* const output = device->getPort(PortDirection::output, index);
        if (!input || !input->isActive() || !output->isActive())
            continue;
        ISampleBuffer& from = *input->getSampleBuffer();
        const std::size_t bytes = static_cast<std::size_t>(from.getPrecision()) * manager.getBlockSize();
        std::memcpy(output->getSampleBuffer()->getData(), from.getData(), bytes);
    }
}

void Client::pass(Place place) {
    using Clock = std::chrono::steady_clock;
    if (stallPlace != place)
        return;
    const auto end = Clock::now() + std::chrono::milliseconds(2);
    stalled = true;
    while (stallPlace == place && Clock::now() < end)
        nap();
    // The request is spent here, so that the blocks after this one pass unhindered.
    stallPlace = Place::nowhere;
    stalled = false;
}

// Each block holds a reference to its list until its outputs are written.
bool Client::isBlockInFlight() const {
    constexpr uint32_t kHoldersAtRest = 2; // The manager and the device.
    IProcessingList* const devices = list;
    // The pair leaves the count as it was: at rest `release` answers 2, and with a block holding
    // the list 3 or more.
    devices->addRef();
    return devices->release() > kHoldersAtRest;
}

} // namespace Kestrova::Quarn::Scenario
