#include "cpu/topology.h"

#include "cpu/system_info.h"
#include "cpu/thrown_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Kestrova::CPU {
namespace {

using NumberSets = std::vector<ProcessorNumbers>;
using Counts = std::map<int32_t, uint64_t>;

ProcessorRelationship core(GroupKey key, uint8_t efficiencyClass = 0) {
    return {0, efficiencyClass, {key}};
}

CacheRelationship cache(uint8_t level, GroupKey key) {
    return {{.level = level}, key};
}

ProcessorRelationship package(std::vector<GroupKey> keys) {
    return {0, 0, std::move(keys)};
}

NumberSets numbersOf(const auto& levels) {
    NumberSets numbers;
    for (const auto& level : levels)
        numbers.push_back(level.numbers);
    return numbers;
}

/// One package over two groups. Group 0 has two nodes, the second with cores of both classes.
std::vector<Package> mixedMachine() {
    return buildPackages({core({0x03, 0}, 1), core({0x0C, 0}, 1), core({0x20, 0}), core({0x10, 0}),
                          core({0x8000'0000'0000'0020, 1}, 2)},
                         {cache(3, {0x03, 0}), cache(3, {0x3C, 0}), cache(3, {~0ull, 1})},
                         {package({{0x3F, 0}, {~0ull, 1}})});
}

TEST(Topology, NestsCoresInNodesAndNodesInPackages) {
    const auto packages = mixedMachine();
    ASSERT_EQ(numbersOf(packages), (NumberSets{{0, 1, 2, 3, 4, 5}, {69, 127}}));

    // Cores are ordered by their class first, and nodes by their cores.
    ASSERT_EQ(numbersOf(packages[0].nodes), (NumberSets{{2, 3, 4, 5}, {0, 1}}));
    const auto& cores = packages[0].nodes.begin()->physicalCores;
    ASSERT_EQ(numbersOf(cores), (NumberSets{{4}, {5}, {2, 3}}));
    EXPECT_EQ(numbersOf(cores.rbegin()->logicalProcessors), (NumberSets{{2}, {3}}));
}

TEST(Topology, CountsByEfficiencyClass) {
    const CpuInfo info(mixedMachine());
    EXPECT_EQ(info.logicalProcessorCounts, (Counts{{-1, 8}, {1, 4}, {0, 2}}));
    EXPECT_EQ(info.physicalCoreCounts, (Counts{{-1, 5}, {1, 2}, {0, 2}}));
}

TEST(Topology, MakesNodesOfTheDeepestCachesUpToLevelThree) {
    const GroupKey first{1, 0}, second{2, 0}, both{3, 0};
    const struct {
        std::vector<CacheRelationship> caches;
        NumberSets nodes;
    } cases[] = {
        {{cache(1, first), cache(2, both), cache(1, second)}, {{0, 1}}},
        {{cache(4, both), cache(3, first), cache(3, second)}, {{0}, {1}}},
        {{cache(1, first), cache(1, first), cache(1, second), cache(1, second)}, {{0}, {1}}},
    };
    for (const auto& [caches, nodes] : cases)
        EXPECT_EQ(
            numbersOf(buildPackages({core(first), core(second)}, caches, {package({both})}).at(0).nodes),
            nodes);
}

TEST(Topology, RefusesRecordsThatContradictEachOther) {
    const struct {
        std::vector<CacheRelationship> caches;
        std::vector<ProcessorRelationship> packages;
        const char* text;
    } cases[] = {
        {{cache(3, {1, 0})},
         {package({{3, 0}}), package({{6, 0}})},
         "detected duplicate group in packages list"},
        {{cache(3, {1, 1})}, {package({{1, 0}})}, "group key from physical core missing in nodes map"},
        {{}, {package({{1, 0}})}, "group key from physical core missing in nodes map"},
        {{cache(3, {1, 0})}, {package({{2, 0}})}, "group key from node missing in packages map"},
    };
    for (const auto& given : cases) {
        const auto build = [&] { buildPackages({core({1, 0})}, given.caches, given.packages); };
        EXPECT_EQ(thrownText<std::invalid_argument>(build), given.text);
    }
}

} // namespace
} // namespace Kestrova::CPU
