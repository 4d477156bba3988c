#include "cpu/system_info.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace Kestrova::CPU {
namespace {

TEST(ThisMachine, HasTheSetsThatTheCompilerFinds) {
    const IsaSupport isas = getIsas();
    EXPECT_TRUE(isas.supported.contains(Isa::SSE2));
    EXPECT_EQ(isas.supported.contains(Isa::SSE42), __builtin_cpu_supports("sse4.2") != 0);
    EXPECT_EQ(isas.supported.contains(Isa::AVX512F), __builtin_cpu_supports("avx512f") != 0);
    EXPECT_EQ(getArchitecture(), Architecture::x64);
    EXPECT_FALSE(getBrandString().empty());
}

TEST(ThisMachine, HasEachProcessorInOneCoreAndOnePackage) {
    // Any cache that spans the packages will do for this, and not every machine describes its own.
    const auto packageRecords = getPackageRelationship();
    std::vector<CacheRelationship> caches;
    for (const ProcessorRelationship& record : packageRecords)
        for (const GroupKey& key : record.groupMasks)
            caches.push_back({{.level = 3}, key});
    const auto packages = buildPackages(getProcessorRelationship(), caches, packageRecords);

    ProcessorNumbers numbers;
    for (const Package& package : packages)
        numbers.insert(package.numbers.begin(), package.numbers.end());
    EXPECT_EQ(countLogicalProcessors(packages, kAnyEfficiencyClass), numbers.size());
    EXPECT_GE(numbers.size(), std::thread::hardware_concurrency());
}

TEST(ThisMachine, HasATopologyIfItDescribesItsCaches) {
    if (getCacheRelationship().empty())
        EXPECT_THROW(CpuInfo(), std::invalid_argument);
    else
        EXPECT_EQ(CpuInfo().physicalCoreCounts.at(kAnyEfficiencyClass), getProcessorRelationship().size());
}

} // namespace
} // namespace Kestrova::CPU
