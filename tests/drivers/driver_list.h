// A machine to install drivers on, and a driver list that finds them.
#pragma once

#include "drivers/oksa_driver_list.h"
#include "drivers/texts.h"
#include "standins/loopback/library.h"
#include "standins/machine.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace Kestrova::Quarn {

using Names = std::vector<std::string>;

struct DriverList : testing::Test {
    /// Installs a copy of the loopback driver that calls itself by the name of its file.
    const Standin::LoopbackLibrary& installModule(const std::string& name) {
        const Standin::LoopbackLibrary& loopback =
            modules.emplace_back(machine.installModule(QUARN_LOOPBACK_FILE, name));
        loopback->configure([&](auto& settings) { settings.name = name; });
        return loopback;
    }

    Names names() { return namesIn(list); }

    static Names namesIn(OksaDriverList& drivers) {
        Names listed;
        for (int32_t index = 0; index < drivers.count(); ++index)
            listed.push_back(narrow(drivers.getDriverName(index)));
        return listed;
    }

    Standin::Machine machine;
    std::list<Standin::LoopbackLibrary> modules;
    OksaDriverList list;
};

} // namespace Kestrova::Quarn
