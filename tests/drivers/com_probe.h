#pragma once

#include "platform/com.h"
#include "standins/loopback/library.h"
#include "standins/machine.h"
#include "standins/object.h"

namespace Kestrova::Quarn {

/// Tells whether COM is initialised on the calling thread, by the one sign of it that both systems
/// give: a registered class can be created. The driver that it installs for this is the last one listed.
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
        return Standin::Ref<IUnknown>(static_cast<IUnknown*>(Platform::createComObject(classId, classId))) !=
               nullptr;
    }

    static constexpr char kDriverId[] = "Probe";
};

} // namespace Kestrova::Quarn
