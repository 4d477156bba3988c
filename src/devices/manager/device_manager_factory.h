#pragma once

#include "base/object.h"

#include <quarn/device_manager.h>

namespace Kestrova::Quarn {

/// The class "Device Manager Factory". It has no state, and there may be any number of them.
class DeviceManagerFactory final : public FObject, public IDeviceManagerFactory {
public:
    QUARN_INTERFACES(FObject, IDeviceManagerFactory, IPluginComponent);

    /// The class's create function: an `IDeviceManagerFactory` with one reference, or null.
    static IUnknown* newInstance(void* context = nullptr);

    Result initialize(IUnknown* /*context*/) override { return kResultOk; }
    Result terminate() override { return kResultOk; }
    IDeviceManager* createDeviceManager(const DeviceManagerSetup* setup) override;
};

} // namespace Kestrova::Quarn
