#pragma once

#include "base/array.h"
#include "base/ptr.h"
#include "devices/port/port.h"

#include <vector>

namespace Kestrova::Quarn {

using PortList = std::vector<FPtr<Port>>;

class PortActivationState final : public FObject {
public:
    QUARN_CLASS_NAME("PortActivationState", FObject);

    PortActivationState(Port* port, bool active) : port(port), active(active) {}

    const FPtr<Port> port;
    const bool active;
};

/// The activations that the client has asked for. They wait here because each means new buffers from
/// the driver, and so a stop. Behind the control lock.
class PortActivations {
public:
    using Requests = FArray<FPtr<PortActivationState>>;

    /// A device keeps a stereo pair of outputs active.
    static constexpr int32_t kLeastActiveOutputs = 2;

    /// The latest request for a port replaces an earlier one.
    void request(Port& port, bool active);
    void forget(const Port& port);
    const Requests& pending() const { return pendingActivations; }

    /// Carries out what is pending. A deactivation that would leave a single output is held back until
    /// another output has been activated.
    void apply(const PortList& outputs);

    /// Activates the first outputs that it takes.
    static void ensureTwoActiveOutputs(const PortList& outputs);

private:
    Requests pendingActivations;
    Requests deferredDeactivations;
};

} // namespace Kestrova::Quarn
