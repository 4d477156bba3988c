#include "cpu/isa.h"

#include "cpu/format_string.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace Kestrova::CPU {
namespace {

template <typename Id>
struct Named {
    Id id;
    std::string_view name;
};

constexpr Named<Isa> isaNameTable[] = {
    {Isa::UNDEFINED, "UNDEFINED"},
    {Isa::GEN, "GEN"},
    {Isa::MMX, "MMX"},
    {Isa::SSE, "SSE"},
    {Isa::SSE2, "SSE2"},
    {Isa::SSE3, "SSE3"},
    {Isa::SSSE3, "SSSE3"},
    {Isa::SSE41, "SSE41"},
    {Isa::SSE42, "SSE42"},
    {Isa::AVX, "AVX"},
    {Isa::AVX2, "AVX2"},
    {Isa::AVX512F, "AVX512F"},
    {Isa::A32, "A32"},
    {Isa::A64, "A64"},
};

constexpr Named<Feature> featureNameTable[] = {
    {Feature::UNDEFINED, "UNDEFINED"}, {Feature::EXTENDED_TOPOLOGY_ENUM_LEAF, "EXTENDED_TOPOLOGY_ENUM_LEAF"},
    {Feature::AArch32, "AArch32"},     {Feature::AArch64, "AArch64"},
    {Feature::NEON, "NEON"},
};

template <typename Id, size_t size>
std::string nameOf(const Named<Id> (&table)[size], Id id) {
    const auto entry = std::ranges::find(table, id, &Named<Id>::id);
    if (entry == std::end(table))
        throw std::runtime_error(formatString("no mapping for %i", static_cast<int32_t>(id)));
    return std::string(entry->name);
}

template <typename Id, size_t size>
Id idOf(const Named<Id> (&table)[size], std::string_view name) {
    const auto entry = std::ranges::find(table, name, &Named<Id>::name);
    if (entry == std::end(table))
        throw std::runtime_error("no mapping for " + std::string(name));
    return entry->id;
}

} // namespace

std::string isaName(const Isa& isa) {
    return nameOf(isaNameTable, isa);
}

std::string featureName(const Feature& feature) {
    return nameOf(featureNameTable, feature);
}

Isa isaFromName(const char* name) {
    return idOf(isaNameTable, name);
}

Feature featureFromName(const char* name) {
    return idOf(featureNameTable, name);
}

} // namespace Kestrova::CPU
