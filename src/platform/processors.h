// The system numbers its logical processors in groups, so that a mask of one group fits a word.
#pragma once

#include <cstdint>

namespace Kestrova::Platform {

inline constexpr uint32_t kProcessorsPerGroup = 64;

/// The number of logical processors in the group of this process; on Linux, in the first group.
uint32_t groupProcessorCount();

} // namespace Kestrova::Platform
