// All that the host and the driver can do to the library.
#pragma once

#include "system/scenario/studio.h"

#include <string_view>

namespace Kestrova::Quarn::Scenario {

struct Action {
    std::string_view name;
    int32_t weight; ///< How often it is drawn, against the others.
    /// Safe in any state, and on any thread of the host.
    void (*run)(Studio& studio, Random& random);
};

enum class Weather {
    /// Nothing that may end the stream: it has to heal in place.
    rough,
    /// Also stops, resets and the loss of the driver.
    storm,
};

const Action& drawAction(Weather weather, Random& random);

} // namespace Kestrova::Quarn::Scenario
