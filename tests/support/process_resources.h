// What the process has left of the system's thread-local storage, and what it holds of its heaps.
#pragma once

#include <cstdint>

namespace Kestrova::Quarn {

/// How many thread-local indices the system would still hand out. It takes them all for a moment, so no
/// other thread may be taking one meanwhile.
int countFreeStorageIndices();

/// The bytes of all the process's heaps that are handed out, by whichever module.
int64_t countBusyHeapBytes();

} // namespace Kestrova::Quarn
