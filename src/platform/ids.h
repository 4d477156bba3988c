// The system's generator of unique ids. Any thread may call it, also while the library is loading.
#pragma once

#include <quarn/unknown.h>

#include <optional>

namespace Kestrova::Platform {

/// A new random id, or nothing when the system refuses.
std::optional<Uid> generateUid();

} // namespace Kestrova::Platform
