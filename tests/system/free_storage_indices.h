// What the process has left of the system's thread-local storage.
#pragma once

namespace Kestrova::Quarn {

/// How many thread-local indices the system would still hand out. It takes them all for a moment, so no
/// other thread may be taking one meanwhile.
int countFreeStorageIndices();

} // namespace Kestrova::Quarn
