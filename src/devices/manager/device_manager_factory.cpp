/*
 * Makes factories without limit, but refuses a second device manager while
 * `DeviceManager::instance` is set. A missing setup, an unset precision and a second manager throw
 * a string literal; lack of memory gives null.
 */
#include "devices/manager/device_manager_factory.h"

#include "devices/manager/device_manager.h"
#include "drivers/control_lock.h"

#include <new>

namespace Kestrova::Quarn {

IUnknown* DeviceManagerFactory::newInstance(void* /*context*/) {
    return static_cast<IDeviceManagerFactory*>(new (std::nothrow) DeviceManagerFactory);
}

IDeviceManager* DeviceManagerFactory::createDeviceManager(const DeviceManagerSetup* setup) {
    if (!setup || setup->precision == Precision::notSet)
        throw "precision not defined";

    const ControlScope control;
    if (DeviceManager::instance)
        throw "device manager cannot be instantiated twice";
    return new (std::nothrow) DeviceManager(*setup);
}

} // namespace Kestrova::Quarn
