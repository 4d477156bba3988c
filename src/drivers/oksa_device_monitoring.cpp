// Monitoring in the hardware: through an extension, or through the driver's own command.
#include "drivers/oksa_device.h"

#include "drivers/guarded.h"
#include "drivers/host_services.h"

#include <cmath>

namespace Kestrova::Quarn {
namespace {

// Upper end of the gain range reported for direct monitoring, where no extension gives one.
constexpr float kMaxDirectGain = 4;

/// `value` in steps of 1 / `unity`, rounded up, or the nearest that 32 bits can hold.
int32_t toFixedPoint(double value, int32_t unity) {
    // The clamp comes before the cast, since casting a double that does not fit the integer is
    // undefined. With a unity of 1000, 0.5 gives 500 and 0.0001 is rounded up to 1. A NaN would
    // pass through the clamp, so the caller must rule it out.
    return static_cast<int32_t>(std::clamp<double>(std::ceil(value * unity), INT32_MIN, INT32_MAX));
}

} // namespace

// Decides between the two kinds of monitoring. An extension comes first, either the driver's own
// or the one the host loads; direct monitoring is tried only if neither gives a gain range. Once
// an extension works, further calls change nothing.
void OksaDevice::initMonitoring() {
    if (extensionMonitoring || !driver)
        return;

    if (!extension)
        extension = guardedQuery<IOksaDriverExtension>(driver);
    if (!extension)
        extension = loadExtension();

    // An extension counts only when it reports its gain range. One that does not may stay in
    // `extension`, so the other methods test `extensionMonitoring` and not the pointer.
    if (OksaGainRange range{}; extension && guardedOk([&] { return extension->getGainRange(&range); })) {
        monitorGainMin = range.minimum;
        monitorGainMax = range.maximum;
        extensionMonitoring = true;
    } else if (!directMonitorSupported) {
        // For a driver that refuses the probe, the real command is tried with a route that is
        // switched off, so that asking does not turn any monitoring on.
        OksaInputMonitor off{
            .input = 0, .output = 0, .gain = OksaInputMonitor::kUnityGain, .state = 0, .pan = 0};
        directMonitorSupported =
            command(OksaCommand::probeInputMonitor) || command(OksaCommand::setInputMonitor, &off);
    }
}

/// The extension that the host has for a driver of this name.
FPtr<IOksaDriverExtension> OksaDevice::loadExtension() const {
    const auto loader = HostServices::create<IComponentLoader>();
    if (!loader)
        return {};
    FPtr<IUnknown> component = owned(loader->loadComponent(kOksaExtensionCategory, driverName.text8()));
    // The component comes from the driver's maker, so it is asked and let go of as the driver is.
    auto loaded = guardedQuery<IOksaDriverExtension>(component.get());
    // A component without the interface is of no use and goes straight back to the loader.
    // Otherwise `loaded` holds its own reference, and the first one is dropped below.
    if (component && !loaded)
        loader->unloadComponent(component.detach());
    guardedReset(component);
    return loaded;
}

void OksaDevice::giveExtensionBack() {
    if (!extension)
        return;
    // With a loader, the reference is handed over for unloading; without one, it is simply
    // released.
    if (const auto loader = HostServices::create<IComponentLoader>())
        loader->unloadComponent(extension.detach());
    guardedReset(extension);
}

// The range is the extension's own, or 0 to 4 for direct monitoring. On false, neither value is
// written.
bool OksaDevice::getMonitorGainRange(float* minimum, float* maximum) const {
    const bool byExtension = extensionMonitoring;
    if (!minimum || !maximum || !(byExtension || directMonitorSupported))
        return false;
    *minimum = byExtension ? monitorGainMin : 0;
    *maximum = byExtension ? monitorGainMax : kMaxDirectGain;
    return true;
}

// With either kind of monitoring

bool OksaDevice::canChannelMonitor(bool isInput, int32_t channel) const {
    // Direct monitoring has no question for a single channel, so its general answer holds for
    // every channel that is not negative.
    return channel >= 0 &&
           (extensionMonitoring ? guardedYes([&] { return extension->canChannelMonitor(isInput, channel); })
                                : isDirectMonitorSupported());
}

bool OksaDevice::isChannelMonitorEnabled(bool isInput, int32_t channel) const {
    return channel >= 0 &&
           (extensionMonitoring
                ? guardedYes([&] { return extension->isChannelMonitorEnabled(isInput, channel); })
                : isDirectMonitorSupported());
}

bool OksaDevice::setChannelMonitorEnabled(bool isInput, int32_t channel, bool enable) {
    return channel >= 0 &&
           (extensionMonitoring
                ? guardedOk([&] { return extension->setChannelMonitorEnabled(isInput, channel, enable); })
                : isDirectMonitorSupported());
}

bool OksaDevice::canMonitorRoute(int32_t input, int32_t output) const {
    return input >= 0 && output >= 0 &&
           (extensionMonitoring ? guardedYes([&] { return extension->canMonitorRoute(input, output); })
                                : isDirectMonitorSupported());
}

// With an extension

bool OksaDevice::isMonitoringEnabled() const {
    // `initMonitoring` sets the flag only while it holds an extension, so the pointer needs no
    // test of its own.
    return extensionMonitoring && guardedYes([this] { return extension->isMonitoring(); });
}

bool OksaDevice::setMonitoringEnabled(bool on) {
    return extensionMonitoring && guardedOk([&] { return extension->setMonitoring(on); });
}

bool OksaDevice::setExtensionActive(bool active) {
    return extensionMonitoring &&
           guardedOk([&] { return active ? extension->activate() : extension->deactivate(); });
}

bool OksaDevice::queryMonitorRoute(int32_t input, int32_t output, void* result) const {
    return extensionMonitoring && input >= 0 && output >= 0 && result &&
           guardedOk([&] { return extension->queryMonitorRoute(input, output, result); });
}

// No routes count as success, and `result` is then left as it was, as it is after a failure.
bool OksaDevice::setMonitorRoutes(const OksaMonitorRoute* routes, uint32_t count, uint64_t* result) {
    if (count == 0)
        return true;
    // The 64-bit result comes back in two halves, of which the high one is widened before the
    // shift. High 1 and low 2 give 4294967298.
    OksaRouteList list{.resultHigh = 0, .resultLow = 0, .count = count, .routes = routes};
    if (!extensionMonitoring || !routes || !result ||
        !guardedOk([&] { return extension->setMonitorRoutes(&list); }))
        return false;
    *result = uint64_t{list.resultHigh} << 32 | list.resultLow;
    return true;
}

// With direct monitoring

bool OksaDevice::setDirectMonitor(int32_t input, int32_t output, double gain, bool on, double pan) {
    // A NaN has no fixed-point value, so it is refused here. Infinite values pass and end at the
    // limits of 32 bits.
    if (!directMonitorSupported || std::isnan(gain) || std::isnan(pan))
        return false;
    OksaInputMonitor route{.input = input,
                           .output = output,
                           .gain = toFixedPoint(gain, OksaInputMonitor::kUnityGain),
                           .state = on,
                           .pan = toFixedPoint(pan, OksaInputMonitor::kFullPan)};
    return command(OksaCommand::setInputMonitor, &route);
}

} // namespace Kestrova::Quarn
