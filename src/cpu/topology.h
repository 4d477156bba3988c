// How the machine's logical processors are arranged: packages hold nodes, nodes hold physical cores, and
// cores hold logical processors.
#pragma once

#include "platform/topology.h"

#include <compare>
#include <cstdint>
#include <set>
#include <vector>

namespace Kestrova::CPU {

/// Logical processors, each numbered as 64 times its group plus its place in the group.
using ProcessorNumbers = std::set<uint64_t>;

struct LogicalProcessor {
    ProcessorNumbers numbers; ///< Its own number alone.

    auto operator<=>(const LogicalProcessor&) const = default;
};

/// Ordered by efficiency class, then by logical processors.
struct PhysicalCore {
    uint8_t efficiencyClass = 0;
    std::vector<LogicalProcessor> logicalProcessors;
    ProcessorNumbers numbers;

    auto operator<=>(const PhysicalCore&) const = default;
};

/// The cores that share one cache of the deepest level, up to level 3. Ordered by those cores.
struct Node {
    std::set<PhysicalCore> physicalCores;
    ProcessorNumbers numbers;

    auto operator<=>(const Node&) const = default;
};

/// A processor package, or as much of one as lies in one processor group.
struct Package {
    std::set<Node> nodes;
    ProcessorNumbers numbers;
};

/// Some logical processors of one group. Keys are equal when they have a processor in common: that is how
/// a core finds its node and a node its package.
struct GroupKey {
    uint64_t mask;
    uint16_t group;

    bool operator==(const GroupKey& other) const { return group == other.group && (mask & other.mask) != 0; }
};

/// The system's record of a core or of a package.
struct ProcessorRelationship {
    uint8_t flags = 0;
    uint8_t efficiencyClass = 0;
    std::vector<GroupKey> groupMasks;
};

/// The system's record of a cache.
struct CacheRelationship {
    Platform::CacheProperties properties;
    GroupKey groupMask;
};

/// The system's records of one kind, each passed through `convert`. Empty when the system refuses.
template <typename Record, typename Converter>
std::vector<Record> getRelationship(Platform::Relationship kind, Converter convert) {
    std::vector<Record> records;
    for (const Platform::ProcessorRecord& record : Platform::processorRecords(kind))
        records.push_back(convert(record));
    return records;
}

std::vector<ProcessorRelationship> getProcessorRelationship();
std::vector<ProcessorRelationship> getPackageRelationship();
std::vector<CacheRelationship> getCacheRelationship();

/// The topology that these records describe, its packages in the order of their records. Throws
/// `std::invalid_argument` when packages overlap, or when a core lies in no node or a node in no package.
std::vector<Package> buildPackages(const std::vector<ProcessorRelationship>& coreRecords,
                                   const std::vector<CacheRelationship>& cacheRecords,
                                   const std::vector<ProcessorRelationship>& packageRecords);
/// The same from the records of this machine.
std::vector<Package> buildPackages();

/// The counts below are of the cores whose efficiency class is `key`, or with this key of all cores.
inline constexpr int32_t kAnyEfficiencyClass = -1;

uint64_t countLogicalProcessors(const Node& node, int32_t key);
uint64_t countLogicalProcessors(const Package& package, int32_t key);
uint64_t countLogicalProcessors(const std::vector<Package>& packages, int32_t key);

uint64_t countPhysicalCores(const Node& node, int32_t key);
uint64_t countPhysicalCores(const Package& package, int32_t key);
uint64_t countPhysicalCores(const std::vector<Package>& packages, int32_t key);

} // namespace Kestrova::CPU
