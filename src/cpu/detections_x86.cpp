#include "cpu/detections_x86.h"

#include <algorithm>
#include <array>
#include <bit>

namespace Kestrova::CPU {
namespace {

constexpr CpuidLeaf kHighestLeaf{0};
constexpr CpuidLeaf kFeatureFlags{1};
constexpr CpuidLeaf kExtendedFeatureFlags{7, 0, true};
constexpr CpuidLeaf kExtendedTopology{11, 0, true};
constexpr uint32_t kFirstBrandLeaf = 0x80000002;

/// A predicate that tests one bit of one answer.
struct Flag {
    CpuidLeaf leaf;
    uint32_t CpuidResult::*word;
    int bit;

    bool operator()(const Cpuid& cpuid, const Xgetbv&) const { return cpuid(leaf).*word >> bit & 1; }
};

bool hasAvx512f(const Cpuid& cpuid, const Xgetbv& xgetbv) {
    constexpr Flag kXgetbvEnabled{kFeatureFlags, &CpuidResult::ecx, 27};
    constexpr Flag kAvx512f{kExtendedFeatureFlags, &CpuidResult::ebx, 16};
    constexpr uint64_t kXmmAndYmmState = 0x06;
    constexpr uint64_t kMaskAndZmmState = 0xE0;
    constexpr uint64_t kNeededState = kXmmAndYmmState | kMaskAndZmmState;

    return kXgetbvEnabled(cpuid, xgetbv) && (xgetbv() & kNeededState) == kNeededState &&
           kAvx512f(cpuid, xgetbv);
}

bool hasExtendedTopology(const Cpuid& cpuid, const Xgetbv&) {
    return cpuid(kHighestLeaf).eax >= kExtendedTopology.leaf && cpuid(kExtendedTopology).ebx != 0;
}

template <typename Key>
std::set<Key> passingKeys(const std::vector<Detection<Key>>& list, const Cpuid& cpuid, const Xgetbv& xgetbv) {
    std::set<Key> keys;
    for (const auto& [key, predicate] : list)
        if (predicate(cpuid, xgetbv))
            keys.insert(key);
    return keys;
}

} // namespace

CpuidResult Cpuid::operator()(const CpuidLeaf& leaf) const {
    CpuidResult result;
    asm volatile("cpuid"
                 : "=a"(result.eax), "=b"(result.ebx), "=c"(result.ecx), "=d"(result.edx)
                 : "a"(leaf.leaf), "c"(leaf.hasSubleaf ? leaf.subleaf : 0));
    return result;
}

uint64_t Xgetbv::operator()() const {
    uint32_t low, high;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return uint64_t{high} << 32 | low;
}

DetectionsX86 DetectionsX86::create() {
    return {
        .features = {{Feature::EXTENDED_TOPOLOGY_ENUM_LEAF, hasExtendedTopology}},
        .isas =
            {
                {Isa::MMX, Flag{kFeatureFlags, &CpuidResult::edx, 23}},
                {Isa::SSE, Flag{kFeatureFlags, &CpuidResult::edx, 25}},
                {Isa::SSE2, Flag{kFeatureFlags, &CpuidResult::edx, 26}},
                {Isa::SSE3, Flag{kFeatureFlags, &CpuidResult::ecx, 0}},
                {Isa::SSSE3, Flag{kFeatureFlags, &CpuidResult::ecx, 9}},
                {Isa::SSE41, Flag{kFeatureFlags, &CpuidResult::ecx, 19}},
                {Isa::SSE42, Flag{kFeatureFlags, &CpuidResult::ecx, 20}},
                {Isa::AVX, Flag{kFeatureFlags, &CpuidResult::ecx, 28}},
                {Isa::AVX2, Flag{kExtendedFeatureFlags, &CpuidResult::ebx, 5}},
                {Isa::AVX512F, hasAvx512f},
            },
    };
}

std::set<Feature> DetectionsX86::detectFeatures(const Cpuid& cpuid, const Xgetbv& xgetbv) const {
    return passingKeys(features, cpuid, xgetbv);
}

IsaSupport DetectionsX86::detectIsas(const Cpuid& cpuid, const Xgetbv& xgetbv) const {
    IsaSupport support{passingKeys(isas, cpuid, xgetbv)};
    if (!support.supported.empty())
        support.best = *support.supported.rbegin();
    return support;
}

std::string readBrandString(const Cpuid& cpuid) {
    const CpuidResult answers[] = {cpuid({kFirstBrandLeaf}), cpuid({kFirstBrandLeaf + 1}),
                                   cpuid({kFirstBrandLeaf + 2})};
    const auto text = std::bit_cast<std::array<char, sizeof answers>>(answers);
    return {text.begin(), std::ranges::find(text, '\0')};
}

} // namespace Kestrova::CPU
