#include "cpu/system_info.h"

#include "cpu/detections_x86.h"

namespace Kestrova::CPU {
namespace {

const DetectionsX86& detections() {
    static const DetectionsX86 instance = DetectionsX86::create();
    return instance;
}

} // namespace

std::string SystemInfoProviderX86::detectBrandString() const {
    return readBrandString(Cpuid());
}

std::set<Feature> SystemInfoProviderX86::detectFeatures() const {
    return detections().detectFeatures(Cpuid(), Xgetbv());
}

IsaSupport SystemInfoProviderX86::detectIsas() const {
    return detections().detectIsas(Cpuid(), Xgetbv());
}

const SystemInfoProvider& getSystemInfoProvider() {
    static const SystemInfoProviderX86 provider;
    return provider;
}

Architecture getArchitecture() {
    return Platform::nativeArchitecture();
}

std::string getBrandString() {
    static const std::string brand = getSystemInfoProvider().detectBrandString();
    return brand;
}

std::set<Feature> getFeatures() {
    static const std::set<Feature> features = getSystemInfoProvider().detectFeatures();
    return features;
}

IsaSupport getIsas() {
    static const IsaSupport isas = getSystemInfoProvider().detectIsas();
    return isas;
}

std::vector<Package> getPackages() {
    static const std::vector<Package> packages = getSystemInfoProvider().detectPackages();
    return packages;
}

CpuInfo::CpuInfo(const std::vector<Package>& packages) {
    for (const int32_t key : {kAnyEfficiencyClass, 1, 0}) {
        logicalProcessorCounts[key] = countLogicalProcessors(packages, key);
        physicalCoreCounts[key] = countPhysicalCores(packages, key);
    }
}

} // namespace Kestrova::CPU
