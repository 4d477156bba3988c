// The logical processors of this process's processor group; on Linux, the machine's first 64.
#pragma once

#include <cstdint>

namespace Kestrova::Platform {

/// How many there are: at most 64.
uint32_t groupProcessorCount();

/// One bit for each that the process may run on, or 0 when the system does not tell.
uint64_t usableProcessorMask();

} // namespace Kestrova::Platform
