// What can break a stream.
#pragma once

#include "system/audio/audio_path.h"

namespace Kestrova::Quarn {

struct Disturbance {
    std::string name;
    /// Answers what was played while it lasted.
    std::function<std::string(AudioPath&)> cause;
};

/// Those of a driver, and through the FIFOs those of a client too. They need a driver's position of at
/// least four buffers.
std::vector<Disturbance> disturbancesIn(Mode mode);

} // namespace Kestrova::Quarn
