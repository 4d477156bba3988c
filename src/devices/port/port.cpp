// A port's links, and what the client asks of it.
#include "devices/port/port.h"

#include "devices/device/device.h"
#include "devices/results.h"
#include "drivers/control_lock.h"
#include "drivers/oksa_device.h"

namespace Kestrova::Quarn {

Port::Port(OksaChannel* channel, Device* device, PortDirection direction)
    : direction(direction), device(device), requestedActive(channel && channel->isActive()),
      filters(direction) {
    // Must come before the monitor query, which takes the channel's index from the facts that this
    // call publishes.
    setChannel(channel);
    monitorEnabled = queryMonitorEnabled();
}

OksaDevice* Port::driver() const {
    return device ? device->getOksaDevice() : nullptr;
}

void Port::leaveDevice() {
    // The port can outlive this call in the client's hands. With no device, `setActive` and
    // `setMonitorEnabled` answer kResultFalse from then on.
    device = nullptr;
    setChannel(nullptr);
    releaseFifo();
}

// The channel

void Port::setChannel(OksaChannel* newChannel) {
    // `requestedActive` is left alone when the channel goes, so a port that was active before a
    // detach switches the next channel on again.
    channel = newChannel;
    if (channel)
        channel->setActive(requestedActive);
    publishFacts();
}

void Port::publishFacts() {
    // Only the 8-bit name is carried over. The other fields fall back to their defaults, so a
    // detached port answers -1 for its index and 32 for its valid bits.
    if (!channel) {
        facts.publish({.channelName8 = facts->channelName8});
        return;
    }
    facts.publish({
        .channelName8 = channel->getName8(),
        .attached = true,
        .name = channel->getName(),
        .groupName = channel->getGroupName(),
        .format = {.containerBits = static_cast<int32_t>(channel->containerBits()),
                   .shift = static_cast<int32_t>(channel->shiftBits()),
                   .bigEndian = channel->isBigEndian(),
                   .isFloat32 = channel->isFloat32()},
        .group = channel->getGroup(),
        .index = channel->getChannel(),
        .detailValue = static_cast<int32_t>(channel->getDetailValue()),
        .validBits = channel->getValidBits(),
    });
}

Result Port::getSampleFormat(PortSampleFormat* out) {
    // One reference serves the test and the copy, so the format comes from the same record that
    // said the port is attached.
    const ChannelFacts& now = *facts;
    if (!out || !now.attached)
        return kResultFalse;
    // Field by field, for the padding is not ours to write.
    out->containerBits = now.format.containerBits;
    out->shift = now.format.shift;
    out->bigEndian = now.format.bigEndian;
    out->isFloat32 = now.format.isFloat32;
    return kResultOk;
}

// Null when detached, whereas `getChannelName` then answers an empty string.
const char16_t* Port::getGroupName() {
    const ChannelFacts& now = *facts;
    return now.attached ? now.groupName.c_str() : nullptr;
}

Result Port::setChannelName(const char16_t* name) {
    const ControlScope control;
    if (!channel)
        return kResultFalse;
    // The facts are read back from the channel rather than patched with `name`, so the client sees
    // what the channel itself now reports.
    channel->setName(name);
    publishFacts();
    return kResultOk;
}

// Activation

Result Port::setActive(bool active) {
    // Goes by the device and not by the channel: a detached port that still has its device passes
    // the request on.
    const ControlScope control;
    return device ? device->requestPortActivation(this, active) : kResultFalse;
}

void Port::setActiveFlag(bool active) {
    // Stored even without a channel, for `setChannel` to apply later.
    requestedActive = active;
    if (channel)
        channel->setActive(active);
}

// Monitoring

Result Port::setMonitorEnabled(bool enable) {
    const ControlScope control;
    if (!driver() || !driver()->setChannelMonitorEnabled(isInput(), getChannelIndex(), enable))
        return kResultFalse;
    // Reached only once the driver has agreed, so a refusal leaves the kept flag as it was.
    monitorEnabled = enable;
    return kResultOk;
}

// Goes through `getAttachedDevice`, not `driver()`, so a port without its channel answers false
// before it touches the device.
bool Port::isMonitorCapable() {
    const QueryScope query;
    Device* const attachedTo = getAttachedDevice();
    OksaDevice* const attachedDriver = attachedTo ? attachedTo->getOksaDevice() : nullptr;
    return attachedDriver && attachedDriver->canChannelMonitor(isInput(), getChannelIndex());
}

bool Port::queryMonitorEnabled() const {
    return driver() && driver()->isChannelMonitorEnabled(isInput(), facts->index);
}

// For other drivers the flag stays as the constructor read it or `setMonitorEnabled` last set it.
void Port::refreshMonitorEnabled() {
    if (driver() && driver()->hasExtensionMonitoring())
        monitorEnabled = queryMonitorEnabled();
}

// Filters

Result Port::addFilter(IPortFilterCallback* callback, uint16_t order) {
    // Takes no ControlScope, as `PortFilters` has a lock of its own. An order already in use comes
    // back as a failure.
    return resultOf(filters.add(callback, order));
}

Result Port::removeFilter(IPortFilterCallback* callback) {
    return resultOf(filters.remove(callback));
}

} // namespace Kestrova::Quarn
