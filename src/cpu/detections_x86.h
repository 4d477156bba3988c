// What an x86 processor can do, judged by its answers to CPUID and XGETBV.
#pragma once

#include "cpu/isa.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Kestrova::CPU {

struct CpuidLeaf {
    uint32_t leaf;
    uint32_t subleaf = 0;
    bool hasSubleaf = false; ///< Without one, the instruction runs with subleaf 0.
};

struct CpuidResult {
    uint32_t eax, ebx, ecx, edx;
};

/// Executes CPUID. Override it to describe another processor.
class Cpuid {
public:
    virtual ~Cpuid() = default;
    virtual CpuidResult operator()(const CpuidLeaf& leaf) const;
};

/// Reads extended control register 0, which lists the registers that the operating system saves. The
/// instruction faults unless CPUID says that the system has enabled it.
class Xgetbv {
public:
    virtual ~Xgetbv() = default;
    virtual uint64_t operator()() const;
};

/// The test for one `Isa` or `Feature`.
template <typename Key>
struct Detection {
    Key key;
    std::function<bool(const Cpuid&, const Xgetbv&)> predicate;
};

/// The tests for everything that can be detected on x86, each list in the order of its keys.
struct DetectionsX86 {
    std::vector<Detection<Feature>> features;
    std::vector<Detection<Isa>> isas;

    static DetectionsX86 create();

    std::set<Feature> detectFeatures(const Cpuid& cpuid, const Xgetbv& xgetbv) const;
    IsaSupport detectIsas(const Cpuid& cpuid, const Xgetbv& xgetbv) const;
};

/// The processor's description of itself: at most 48 characters, blanks and all.
std::string readBrandString(const Cpuid& cpuid);

} // namespace Kestrova::CPU
