#include "cpu/topology.h"

#include <algorithm>
#include <stdexcept>

namespace Kestrova::CPU {
namespace {

using Platform::kProcessorsPerGroup;

constexpr uint8_t kDeepestNodeCache = 3;

/// A node or a package being filled. Equal keys need not be alike, so these are kept in a plain list.
template <typename Level>
struct Keyed {
    GroupKey key;
    Level level{};
};

template <typename Level>
Level* find(std::vector<Keyed<Level>>& levels, const GroupKey& key) {
    const auto found = std::ranges::find(levels, key, &Keyed<Level>::key);
    return found == levels.end() ? nullptr : &found->level;
}

template <typename Child>
void addChild(std::set<Child>& children, ProcessorNumbers& numbers, const Child& child) {
    children.insert(child);
    numbers.insert(child.numbers.begin(), child.numbers.end());
}

PhysicalCore makeCore(uint8_t efficiencyClass, const GroupKey& key) {
    PhysicalCore core{efficiencyClass, {}, {}};
    for (uint32_t bit = 0; bit < kProcessorsPerGroup; ++bit) {
        if (key.mask >> bit & 1) {
            const uint64_t number = key.group * kProcessorsPerGroup + bit;
            core.logicalProcessors.push_back({{number}});
            core.numbers.insert(number);
        }
    }
    return core;
}

std::vector<Keyed<Node>> emptyNodes(const std::vector<CacheRelationship>& caches) {
    uint8_t deepest = 0;
    for (const CacheRelationship& cache : caches)
        deepest = std::max(deepest, std::min(cache.properties.level, kDeepestNodeCache));

    std::vector<Keyed<Node>> nodes;
    for (const CacheRelationship& cache : caches)
        if (cache.properties.level == deepest && !find(nodes, cache.groupMask))
            nodes.push_back({cache.groupMask});
    return nodes;
}

std::vector<Keyed<Package>> emptyPackages(const std::vector<ProcessorRelationship>& records) {
    std::vector<Keyed<Package>> packages;
    for (const ProcessorRelationship& record : records) {
        for (const GroupKey& key : record.groupMasks) {
            if (find(packages, key))
                throw std::invalid_argument("detected duplicate group in packages list");
            packages.push_back({key});
        }
    }
    return packages;
}

ProcessorRelationship toProcessorRelationship(const Platform::ProcessorRecord& record) {
    ProcessorRelationship relationship{record.flags, record.efficiencyClass, {}};
    for (const auto& [group, mask] : record.processors)
        relationship.groupMasks.push_back({mask, group});
    return relationship;
}

CacheRelationship toCacheRelationship(const Platform::ProcessorRecord& record) {
    const auto& [group, mask] = record.processors.at(0);
    return {record.cache, {mask, group}};
}

bool matches(const PhysicalCore& core, int32_t key) {
    return key == kAnyEfficiencyClass || key == core.efficiencyClass;
}

template <typename Children>
uint64_t sumOver(const Children& children, uint64_t count(const typename Children::value_type&, int32_t),
                 int32_t key) {
    uint64_t sum = 0;
    for (const auto& child : children)
        sum += count(child, key);
    return sum;
}

} // namespace

std::vector<ProcessorRelationship> getProcessorRelationship() {
    return getRelationship<ProcessorRelationship>(Platform::Relationship::core, toProcessorRelationship);
}

std::vector<ProcessorRelationship> getPackageRelationship() {
    return getRelationship<ProcessorRelationship>(Platform::Relationship::package, toProcessorRelationship);
}

std::vector<CacheRelationship> getCacheRelationship() {
    return getRelationship<CacheRelationship>(Platform::Relationship::cache, toCacheRelationship);
}

std::vector<Package> buildPackages(const std::vector<ProcessorRelationship>& coreRecords,
                                   const std::vector<CacheRelationship>& cacheRecords,
                                   const std::vector<ProcessorRelationship>& packageRecords) {
    auto nodes = emptyNodes(cacheRecords);
    auto packages = emptyPackages(packageRecords);

    for (const ProcessorRelationship& record : coreRecords) {
        const GroupKey& key = record.groupMasks.at(0);
        Node* node = find(nodes, key);
        if (!node)
            throw std::invalid_argument("group key from physical core missing in nodes map");
        addChild(node->physicalCores, node->numbers, makeCore(record.efficiencyClass, key));
    }
    for (const auto& [key, node] : nodes) {
        Package* package = find(packages, key);
        if (!package)
            throw std::invalid_argument("group key from node missing in packages map");
        addChild(package->nodes, package->numbers, node);
    }

    std::vector<Package> result;
    for (auto& [key, package] : packages)
        result.push_back(std::move(package));
    return result;
}

std::vector<Package> buildPackages() {
    return buildPackages(getProcessorRelationship(), getCacheRelationship(), getPackageRelationship());
}

uint64_t countLogicalProcessors(const Node& node, int32_t key) {
    uint64_t count = 0;
    for (const PhysicalCore& core : node.physicalCores)
        if (matches(core, key))
            count += core.logicalProcessors.size();
    return count;
}

uint64_t countLogicalProcessors(const Package& package, int32_t key) {
    return sumOver(package.nodes, countLogicalProcessors, key);
}

uint64_t countLogicalProcessors(const std::vector<Package>& packages, int32_t key) {
    return sumOver(packages, countLogicalProcessors, key);
}

uint64_t countPhysicalCores(const Node& node, int32_t key) {
    return std::ranges::count_if(node.physicalCores, [key](const auto& core) { return matches(core, key); });
}

uint64_t countPhysicalCores(const Package& package, int32_t key) {
    return sumOver(package.nodes, countPhysicalCores, key);
}

uint64_t countPhysicalCores(const std::vector<Package>& packages, int32_t key) {
    return sumOver(packages, countPhysicalCores, key);
}

} // namespace Kestrova::CPU
