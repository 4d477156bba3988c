// Finds the device of a monitoring route, which does the rest.
#include "devices/manager/device_manager.h"

#include "devices/results.h"

#include <algorithm>

namespace Kestrova::Quarn {
namespace {

struct Route {
    Route(IPort* from, IPort* to)
        : input(FObject::fromUnknown<Port>(from)), output(FObject::fromUnknown<Port>(to)) {
        // Two unattached ports also compare equal here, but then the device assigned is null, and
        // the callers refuse the route as they do for any other mismatch.
        if (input && output && input->isMonitorEnabled() && output->isMonitorEnabled() &&
            input->getAttachedDevice() == output->getAttachedDevice())
            device = input->getAttachedDevice();
    }

    Port* const input;
    Port* const output;
    Device* device = nullptr; ///< Only when both ports are its own, attached, and monitor-enabled.
};

} // namespace

bool DeviceManager::canMonitor(IPort* input, IPort* output) {
    const QueryScope query;
    const Route route(input, output);
    return route.device && route.device->canMonitorRoute(route.input, route.output);
}

Result DeviceManager::queryMonitor(IPort* input, IPort* output, void* info) {
    const QueryScope query;
    const Route route(input, output);
    return route.device ? route.device->queryMonitorRoute(route.input, route.output, info) : kResultFalse;
}

Result DeviceManager::setMonitorGain(IPort* input, IPort* output, float gain) {
    const ControlScope control;
    const Route route(input, output);
    return route.device ? route.device->addMonitoring(route.input, route.output, gain) : kResultFalse;
}

Result DeviceManager::applyMonitoring(int64_t* result) {
    // Checked before the lock is taken; from here on the result is 0 unless a device answers with
    // more.
    if (!result)
        return kResultFalse;
    const ControlScope control;
    *result = 0;
    bool allApplied = true;
    for (const auto& device : devices) {
        // Does not wait for a device whose lock is held elsewhere. It is passed over and does not
        // count as a failure.
        const ScopedTryLock guard(device->externalLock);
        if (!guard)
            continue;
        uint64_t answer = 0;
        // The largest answer wins: 100 and then 300 give 300, in either order. A device that fails
        // adds nothing to the result and makes the return value false, but the remaining devices
        // still get their turn.
        if (device->applyMonitoring(&answer) == kResultOk)
            *result = std::max(*result, static_cast<int64_t>(answer));
        else
            allApplied = false;
    }
    return resultOf(allApplied);
}

} // namespace Kestrova::Quarn
