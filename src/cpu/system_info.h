// What this machine's processor is and can do.
//
// Each getter finds its answer on the first call and hands out copies from then on. Any thread may call
// them, but they allocate: an audio thread must not.
#pragma once

#include "cpu/isa.h"
#include "cpu/topology.h"
#include "platform/topology.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Kestrova::CPU {

using Platform::Architecture;

/// Examines the machine anew on every call.
class SystemInfoProvider {
public:
    virtual ~SystemInfoProvider() = default;

    virtual std::string detectBrandString() const = 0;
    virtual std::set<Feature> detectFeatures() const = 0;
    virtual IsaSupport detectIsas() const = 0;
    virtual std::vector<Package> detectPackages() const { return buildPackages(); }
};

class SystemInfoProviderX86 final : public SystemInfoProvider {
public:
    std::string detectBrandString() const override;
    std::set<Feature> detectFeatures() const override;
    IsaSupport detectIsas() const override;
};

/// The provider for this machine. It lives until the library is unloaded.
const SystemInfoProvider& getSystemInfoProvider();

Architecture getArchitecture();
std::string getBrandString();
std::set<Feature> getFeatures();
IsaSupport getIsas();
/// Throws what `buildPackages` throws; the next call then tries again.
std::vector<Package> getPackages();

/// All of the above in one record.
struct CpuInfo {
    /// Describes this machine. Throws what `getPackages` throws.
    CpuInfo() : CpuInfo(getPackages()) {}
    /// Describes this machine's processor, but counts the cores of `packages`.
    explicit CpuInfo(const std::vector<Package>& packages);

    Architecture architecture = getArchitecture();
    std::string brand = getBrandString();
    IsaSupport isas = getIsas();
    std::set<Feature> features = getFeatures();
    /// Both hold the keys `kAnyEfficiencyClass`, 1 and 0.
    std::map<int32_t, uint64_t> logicalProcessorCounts, physicalCoreCounts;
};

} // namespace Kestrova::CPU
