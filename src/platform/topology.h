// The system's description of the machine's processors. Any thread may call these; they allocate.
#pragma once

#include "platform/thread.h"

#include <cstdint>
#include <vector>

namespace Kestrova::Platform {

enum class Architecture { x86 = 0, x64 = 1, arm64 = 3, ia64 = 4, other = 5 };

/// The architecture of the machine, whatever that of the process.
Architecture nativeArchitecture();

enum class CacheType { unified, instruction, data, trace };

struct CacheProperties {
    uint8_t level = 0;
    uint8_t associativity = 0;
    uint16_t lineBytes = 0;
    uint32_t bytes = 0;
    CacheType type = CacheType::unified;
};

/// What the logical processors of a record have in common.
enum class Relationship { core, cache, package };

/// Among the flags of a core: it runs several logical processors.
inline constexpr uint8_t kMultithreadedCore = 1;

struct ProcessorRecord {
    std::vector<GroupAffinity> processors; ///< Never empty.
    uint8_t flags = 0;                     ///< Of a core or a package.
    uint8_t efficiencyClass = 0;           ///< Of a core or a package; 0 on a machine whose cores are alike.
    CacheProperties cache;                 ///< Of a cache.
};

/// One record for each core, cache or package; none when the system will not say.
std::vector<ProcessorRecord> processorRecords(Relationship kind);

} // namespace Kestrova::Platform
