// A device's life, and its hold on the driver.
#include "devices/device/device.h"

#include "cpu/system_info.h"
#include "devices/manager/device_manager.h"
#include "drivers/control_lock.h"
#include "drivers/host_services.h"

#include <cmath>
#include <utility>

namespace Kestrova::Quarn {

Device::Device(DeviceManager& manager)
    : manager(manager), converter(CPU::getIsas().best), primitives(CPU::getIsas().best),
      splitters(CPU::getIsas().best) {}

// Once the constructor that it delegates to has returned, an exception here runs the destructor.
Device::Device(DeviceManager& manager, FPtr<OksaDevice> driver) : Device(manager) {
    if (driver) {
        takeDriver(std::move(driver));
        // The ports are matched against the driver's channels, so this needs the driver in place.
        syncPorts();
    }
    stream.stopped = !isDriverStarted();

    timerService = HostServices::timerService();
    if (timerService)
        timerService->addListener(this);
}

Device::~Device() {
    const ControlScope control;
    // This immediate stop comes first, because `detachDriver` would otherwise stop a running
    // driver with `immediate` unset.
    if (isDriverStarted())
        manager.stopDevice(*this, true);
    close();
    for (const PortList* ports : {&*inputs, &*outputs})
        for (const auto& port : *ports)
            port->leaveDevice();
}

// A second call does nothing: by then there is no driver, handle or timer service left to let go
// of.
void Device::close() {
    detachDriver();
    setHandle({});
    if (const auto service = std::move(timerService))
        service->removeListener(this);
}

// The driver

void Device::takeDriver(FPtr<OksaDevice> newDriver) {
    {
        // The lock covers only the swap, which is all that a thread holding `driverLock` without
        // the control lock depends on.
        const ScopedLock guard(driverLock);
        driver = std::move(newDriver);
    }
    driverId = driver->getDriverId().text8();
    name.publish(driver->getDriverName().text16());
    // The new handle is acquired before `setHandle` detaches the old one, so the two overlap.
    setHandle(driver->acquireHandle());
    driver->setOwner(this);
    updateGainMatrix();
}

void Device::attachDriver(FPtr<OksaDevice> newDriver) {
    detachDriver();
    // With null, the device ends up detached but keeps its handle, `driverId` and ports, from
    // which a later driver can carry on.
    if (!newDriver)
        return;
    takeDriver(std::move(newDriver));

    // The new driver knows nothing of what the old one was told.
    if (driver->hasExtensionMonitoring())
        driver->setMonitoringEnabled(monitoringEnabled);
    if (timePositionListener)
        driver->setTimeCodeReading(true);
    syncPorts();
}

void Device::detachDriver() {
    if (!driver)
        return;
    if (isDriverStarted())
        manager.stopDevice(*this, false);

    const ScopedLock driverGuard(driverLock);
    const ScopedLock externalGuard(externalLock);
    // Zeroing needs the driver, the gain matrix and the ports' channels, so it has to come before
    // all three are dropped below.
    clearAllMonitoring();
    gainMatrix.reset();

    active = {};
    buffersReady = false;
    // The ports stay in their lists without a channel, and `syncPorts` matches them by name to the
    // next driver's channels.
    for (const PortList* ports : {&*inputs, &*outputs})
        for (const auto& port : *ports)
            port->setChannel(nullptr);

    driver->setOwner(nullptr);
    driver.reset();
    // Cleared only once the driver has lost its owner, so that a request of the old driver is not
    // carried out on the next.
    clearRequests();
}

void Device::setHandle(FPtr<IOksaDriverHandle> next) {
    if (handle)
        handle->detach(!next);
    handle = std::move(next);
}

void Device::releaseHandle() {
    if (const auto old = std::move(handle))
        old->detach(false);
}

// The sample rate

std::optional<double> Device::getSampleRate() const {
    const std::optional<double> rate = driver ? driver->querySampleRate() : std::nullopt;
    // An infinite or NaN rate counts as unknown, so `currentRate` falls back to the manager's.
    return rate && std::isfinite(*rate) ? rate : std::nullopt;
}

double Device::currentRate() const {
    // A detached device answers 0 without touching the manager, which may be gone by then.
    return driver ? getSampleRate().value_or(manager.getSampleRate()) : 0;
}

bool Device::setSampleRate(double rate) {
    // A driver already at `rate` is not told again. An unknown rate equals no number, so in that
    // case the driver is asked.
    return driver && (getSampleRate() == rate || driver->setSampleRate(rate));
}

} // namespace Kestrova::Quarn
