// Monitoring inside the audio interface: through the driver's extension, which takes a list of routes,
// or through its direct monitoring, which takes one input and one stereo pair at a time.
#include "devices/device/device.h"

#include "devices/results.h"
#include "drivers/control_lock.h"

#include <cmath>

namespace Kestrova::Quarn {
namespace {

// Null ports, swapped directions and ports that lost their channel in a detach all fail here, so
// callers may use both channel indices once it holds.
bool isRoute(const Port* input, const Port* output) {
    return input && output && input->isInput() && !output->isInput() && input->getChannel() &&
           output->getChannel();
}

bool isActive(const OksaDevice::Channels& channels, int32_t number) {
    return channels.at(number) && channels.at(number)->isActive();
}

/// Direct monitoring numbers the active channels alone.
int32_t positionAmongActive(const OksaDevice::Channels& channels, int32_t number) {
    int32_t position = 0;
    // With channels 0, 2 and 3 active, channel 3 gets position 2, since only 0 and 2 count before
    // it. The channel itself is not examined, so an inactive one gets the position of the next
    // active one.
    for (int32_t earlier = 0; earlier < number; ++earlier)
        position += isActive(channels, earlier);
    return position;
}

} // namespace

// The switch

bool Device::isMonitoringSupported() {
    const QueryScope query;
    return driver && (driver->hasExtensionMonitoring() || driver->isDirectMonitorSupported());
}

Result Device::setMonitoringEnabled(bool enable) {
    const ControlScope control;
    if (!isMonitoringSupported())
        return kResultFalse;
    // Kept even when the driver refuses below, since `attachDriver` passes it on to the next
    // driver with the extension. With direct monitoring the flag is all that changes, and the call
    // succeeds.
    monitoringEnabled = enable;
    return resultOf(!hasExtensionMonitoring() || driver->setMonitoringEnabled(enable));
}

bool Device::isMonitoringEnabled() {
    const QueryScope query;
    if (!isMonitoringSupported())
        return false;
    return hasExtensionMonitoring() ? driver->isMonitoringEnabled() : monitoringEnabled.load();
}

Result Device::getGainRange(float* minimum, float* maximum) {
    const QueryScope query;
    return resultOf(driver && driver->getMonitorGainRange(minimum, maximum));
}

// Routes

bool Device::canMonitorRoute(Port* input, Port* output) const {
    return driver && isRoute(input, output) &&
           driver->canMonitorRoute(input->getChannelIndex(), output->getChannelIndex());
}

Result Device::queryMonitorRoute(Port* input, Port* output, void* info) const {
    return resultOf(driver && isRoute(input, output) &&
                    driver->queryMonitorRoute(input->getChannelIndex(), output->getChannelIndex(), info));
}

Result Device::addMonitoring(Port* input, Port* output, float gain) {
    // A NaN would otherwise stay in the gain matrix and spoil later gains of the same stereo pair.
    if (!isRoute(input, output) || std::isnan(gain))
        return kResultFalse;
    return resultOf(monitorConnections.add(makeOwned<MonitoringConnection>(input, output, gain)));
}

Result Device::applyMonitoring(uint64_t* result) {
    // On this early return `result` is not written.
    if (!driver || monitorConnections.isEmpty())
        return kResultFalse;

    // The queue is emptied before the driver is asked, so a refused route is not sent again with
    // the next batch.
    const Connections connections = std::move(monitorConnections);
    uint64_t answer = 0;
    bool applied = true;
    if (hasExtensionMonitoring())
        applied = applyThroughExtension(connections, answer);
    else
        for (const auto& connection : connections)
            applied &= applyDirectly(*connection);

    if (result)
        *result = answer;
    return resultOf(applied);
}

bool Device::applyThroughExtension(const Connections& connections, uint64_t& answer) {
    std::vector<OksaMonitorRoute> routes;
    // A port may have lost its channel since the route was queued. Such a route is left out
    // without making the result false.
    for (const auto& route : connections)
        if (isRoute(route->input.get(), route->output.get()))
            routes.push_back(
                {route->input->getChannelIndex(), route->output->getChannelIndex(), route->gain});
    return driver->setMonitorRoutes(routes.data(), static_cast<uint32_t>(routes.size()), &answer);
}

bool Device::applyDirectly(const MonitoringConnection& connection) {
    // An inactive channel has no number of its own in direct monitoring, so its route cannot be
    // sent.
    if (!gainMatrix || !connection.input->isActive() || !connection.output->isActive())
        return false;
    const int32_t input = connection.input->getChannelIndex();
    const int32_t output = connection.output->getChannelIndex();
    // The driver takes one gain and pan for a pair, so the matrix remembers each side: changing
    // one output must not lose the gain of its neighbour. The sign of the gain is dropped.
    gainMatrix->at(input, output) = std::abs(connection.gain);

    // The route names its stereo pair by the first output of the two that is active.
    const OksaDevice::Channels& channels = driver->getOutputs();
    // Outputs 4 and 5 both give 4, so either one addresses the pair 4 and 5.
    const int32_t left = output - output % 2;
    const auto gainTo = [&](int32_t side) {
        return isActive(channels, side) ? gainMatrix->at(input, side) : 0;
    };
    const auto [gain, pan] = GainAndPan::of(gainTo(left), gainTo(left + 1));
    // If output 2 is inactive and 0, 1 and 3 are active, a route to output 3 has `left` 2 and
    // position 2, which is where output 3 stands among the active ones. When both sides are at 0,
    // the route is switched off.
    return driver->setDirectMonitor(positionAmongActive(driver->getInputs(), input),
                                    positionAmongActive(channels, left), gain, gain > 0, pan);
}

// Needs a driver. An existing matrix is kept with its gains; `detachDriver` drops it, so a new
// driver starts with one of its own channel counts, all routes unset.
void Device::updateGainMatrix() {
    if (!driver->isDirectMonitorSupported() || driver->hasExtensionMonitoring())
        gainMatrix.reset();
    else if (!gainMatrix)
        gainMatrix.emplace(driver->getInputs().count(), driver->getOutputs().count());
}

// Ending routes

void Device::zeroRoutesOfDeactivatedPorts() {
    // The matrix exists only for direct monitoring, so routes of the extension are left alone
    // here.
    if (!gainMatrix || !hasPendingActivations())
        return;

    const auto zero = [this](const FPtr<Port>& input, const FPtr<Port>& output) {
        // Only routes that carry a gain are queued, which spares the driver a call for each of the
        // other pairs.
        if (gainMatrix->at(input->getChannelIndex(), output->getChannelIndex()) != 0)
            addMonitoring(input.get(), output.get(), 0);
    };
    for (const auto& request : activations.pending()) {
        if (request->active)
            continue;
        if (request->port->isInput())
            for (const auto& output : *outputs)
                zero(request->port, output);
        else
            for (const auto& input : *inputs)
                zero(input, request->port);
    }
    // This sends the whole queue, including routes that were already waiting. It must run while
    // the ports are still active, or `applyDirectly` refuses the zeros.
    applyMonitoring(nullptr);
}

void Device::clearAllMonitoring() {
    if (!isMonitoringSupported())
        return;
    // Unlike the zeroing above, this does not consult the matrix, so it serves the extension too.
    // Two inputs and four outputs with monitoring enabled queue eight routes, whether or not they
    // were in use.
    for (const auto& input : *inputs)
        for (const auto& output : *outputs)
            if (input->isMonitorEnabled() && output->isMonitorEnabled())
                addMonitoring(input.get(), output.get(), 0);
    applyMonitoring(nullptr);
}

} // namespace Kestrova::Quarn
