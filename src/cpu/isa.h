// The processor capabilities that the library talks about, and their names.
//
// The name tables are constants, so any thread may look a name up at any time. Names are compared
// exactly. A lookup that finds nothing throws `std::runtime_error`: "no mapping for " and what was asked.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace Kestrova::CPU {

/// An instruction set. Among the x86 sets a higher id is a better set; the Arm sets are never detected.
enum class Isa : uint64_t {
    UNDEFINED,
    GEN,
    MMX,
    SSE,
    SSE2,
    SSE3,
    SSSE3,
    SSE41,
    SSE42,
    AVX,
    AVX2,
    AVX512F,
    A32,
    A64,
};

/// A capability that is no instruction set. The Arm features are never detected.
enum class Feature : uint64_t { UNDEFINED, EXTENDED_TOPOLOGY_ENUM_LEAF, AArch32, AArch64, NEON };

/// The instruction sets that a processor offers.
struct IsaSupport {
    std::set<Isa> supported;
    Isa best = Isa::UNDEFINED; ///< The highest of `supported`, whether or not those below it are there.

    bool operator==(const IsaSupport&) const = default;
};

std::string isaName(const Isa& isa);
std::string featureName(const Feature& feature);
Isa isaFromName(const char* name);
Feature featureFromName(const char* name);

} // namespace Kestrova::CPU
