// Thread-local storage: an index names one pointer in every thread, null at first. Any thread may call
// these. The system never looks at what the pointers lead to.
#pragma once

#include <cstdint>
#include <optional>

namespace Kestrova::Platform {

/// Nothing when the system has no index left. 0 is an index like any other.
std::optional<uint32_t> allocateStorageIndex();
void freeStorageIndex(uint32_t index);

void* getThreadValue(uint32_t index);
bool setThreadValue(uint32_t index, void* value);

} // namespace Kestrova::Platform
