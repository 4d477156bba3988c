#include "devices/device/port_activations.h"

#include <algorithm>
#include <utility>

namespace Kestrova::Quarn {
namespace {

int32_t indexOf(const PortActivations::Requests& requests, const Port& port) {
    for (int32_t index = 0; index < requests.count(); ++index)
        if (requests.at(index)->port == &port)
            return index;
    return -1;
}

/// No list has two requests for one port.
void removeFrom(PortActivations::Requests& requests, const Port& port) {
    requests.removeAt(indexOf(requests, port));
}

/// By what was requested, for during a reset no port has a channel.
int64_t countActive(const PortList& ports) {
    return std::ranges::count_if(ports, [](const FPtr<Port>& port) { return port->isRequestedActive(); });
}

} // namespace

void PortActivations::request(Port& port, bool active) {
    const int32_t earlier = indexOf(pendingActivations, port);
    if (earlier >= 0 && pendingActivations.at(earlier)->active == active)
        return;
    pendingActivations.removeAt(earlier);
    pendingActivations.add(makeOwned<PortActivationState>(&port, active));
}

void PortActivations::forget(const Port& port) {
    removeFrom(pendingActivations, port);
    removeFrom(deferredDeactivations, port);
}

void PortActivations::apply(const PortList& outputs) {
    if (pendingActivations.isEmpty())
        return;

    Requests deactivations;
    for (const auto& request : std::exchange(pendingActivations, {})) {
        removeFrom(deferredDeactivations, *request->port);
        if (request->active || request->port->isInput())
            request->port->setActiveFlag(request->active);
        else
            deactivations.add(request);
    }

    int64_t active = countActive(outputs);
    if (active > kLeastActiveOutputs)
        deactivations.addAll(std::exchange(deferredDeactivations, {}));

    for (const auto& request : deactivations) {
        if (!request->port->isRequestedActive())
            continue;
        if (active == kLeastActiveOutputs) {
            deferredDeactivations.add(request);
        } else {
            request->port->setActiveFlag(false);
            --active;
        }
    }
}

void PortActivations::ensureTwoActiveOutputs(const PortList& outputs) {
    int64_t active = countActive(outputs);
    for (const auto& port : outputs)
        if (active < kLeastActiveOutputs && !port->isRequestedActive()) {
            port->setActiveFlag(true);
            ++active;
        }
}

} // namespace Kestrova::Quarn
