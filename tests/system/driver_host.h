#pragma once

#include "standins/host.h"
#include "standins/module.h"

#include <quarn/driver_manager.h>

namespace Kestrova::Quarn {

/// A host that has loaded the library and created its driver manager, and ticks by hand.
struct DriverHost {
    const Standin::Module quarn{QUARN_LIBRARY};
    Standin::Host host{quarn.factory(), Standin::Host::Ticks::byHand};
    Standin::Ref<IOksaManager> manager = host.load<IOksaManager>("Quarn", "Oksa Manager");
};

} // namespace Kestrova::Quarn
