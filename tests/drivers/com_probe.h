#pragma once

#include "platform/com.h"
#include "standins/loopback/library.h"
#include "standins/machine.h"

namespace Kestrova::Quarn {

/// Tells whether COM is initialised on the calling thread, by the one sign of it that both systems
/// give: the factory of a registered class can be had. The driver that it installs for this is the last
/// one listed.
class ComProbe {
public:
    explicit ComProbe(Standin::Machine& machine) {
        machine.installClassic({.server = QUARN_LOOPBACK_FILE,
                                .key = "Z",
                                .description = kDriverId,
                                .classId = "{0000000A-0000-0000-0000-000000000000}"});
    }

    bool isUp() const {
        constexpr Uid classId = Uid::fromWords(0xA, 0, 0, 0);
        Platform::ComClassFactory* factory = Platform::getComClassFactory(classId);
        if (factory)
            Platform::releaseComClassFactory(factory);
        return factory != nullptr;
    }

    static constexpr char kDriverId[] = "Probe";
};

} // namespace Kestrova::Quarn
