/*
 * Builds processor, cache and package records from the text files Linux keeps under /sys. For each
 * configured processor number, processorRecords has recordsOfProcessor parse that processor's
 * folder, then keeps or drops what comes back. Nothing is cached, so each call reads the files
 * again.
 */
#include "platform/topology.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace Kestrova::Platform {
namespace {

using Path = std::filesystem::path;

// The first word or number in the file; one that cannot be opened gives 0 or an empty string, not
// an error.
template <typename Value>
Value read(const Path& file) {
    Value value{};
    std::ifstream(file) >> value;
    return value;
}

/// Reads a list such as "0-3,8". It is in ascending order, and empty when the file is missing.
std::vector<GroupAffinity> readProcessors(const Path& file) {
    std::vector<GroupAffinity> masks;
    std::ifstream list(file);
    // The closing ignore steps over the comma. For "0-3,8" the first pass sets 0 to 3, the second
    // 8 alone, and the next extraction fails at the end of the text.
    for (uint32_t first; list >> first; list.ignore()) {
        uint32_t last = first;
        if (list.peek() == '-')
            list.ignore() >> last;
        for (uint32_t number = first; number <= last; ++number) {
            const auto group = static_cast<uint16_t>(number / kProcessorsPerGroup);
            // Comparing with the last group is enough because the numbers ascend. Number 70 sets
            // bit 6 of group 1.
            if (masks.empty() || masks.back().group != group)
                masks.push_back({group, 0});
            masks.back().mask |= uint64_t{1} << number % kProcessorsPerGroup;
        }
    }
    return masks;
}

ProcessorRecord describeCache(const Path& folder) {
    constexpr uint32_t kKibibyte = 1024;
    const auto type = read<std::string>(folder / "type");

    ProcessorRecord record;
    record.processors = readProcessors(folder / "shared_cpu_list");
    // The size reads like "32K": extraction stops at the letter, and 32 * 1024 gives 32768 bytes.
    record.cache = {
        .level = static_cast<uint8_t>(read<uint32_t>(folder / "level")),
        .associativity = static_cast<uint8_t>(read<uint32_t>(folder / "ways_of_associativity")),
        .lineBytes = read<uint16_t>(folder / "coherency_line_size"),
        .bytes = read<uint32_t>(folder / "size") * kKibibyte,
        .type = type == "Data"          ? CacheType::data
                : type == "Instruction" ? CacheType::instruction
                                        : CacheType::unified,
    };
    return record;
}

/// The records of this kind in which the logical processor described in `folder` has a share.
std::vector<ProcessorRecord> recordsOfProcessor(const Path& folder, Relationship kind) {
    std::vector<ProcessorRecord> records;
    if (kind == Relationship::cache) {
        // The count of records so far is also the next index to try, so the first missing folder
        // ends the search.
        for (Path cache; exists(cache = folder / ("cache/index" + std::to_string(records.size())));)
            records.push_back(describeCache(cache));
        return records;
    }
    const bool isCore = kind == Relationship::core;
    ProcessorRecord& record = records.emplace_back();
    record.processors =
        readProcessors(folder / "topology" / (isCore ? "core_cpus_list" : "package_cpus_list"));
    if (isCore && !record.processors.empty() && std::popcount(record.processors[0].mask) > 1)
        record.flags = kMultithreadedCore;
    return records;
}

// Needs a mask that is not zero, which readProcessors ensures by setting a bit in each group it
// adds. Group 1 with mask 0x40 gives 64 + 6 = 70.
uint32_t lowestNumber(const GroupAffinity& processors) {
    return processors.group * kProcessorsPerGroup + std::countr_zero(processors.mask);
}

} // namespace

Architecture nativeArchitecture() {
    utsname system{};
    uname(&system);
    const std::string_view machine = system.machine;
    return machine == "x86_64"    ? Architecture::x64
           : machine == "aarch64" ? Architecture::arm64
                                  : Architecture::other;
}

// Linux describes a core, cache or package once for each of its logical processors; the first one counts.
// It knows no efficiency classes.
std::vector<ProcessorRecord> processorRecords(Relationship kind) {
    std::vector<ProcessorRecord> records;
    // If processors 0 and 4 share a core, its record is kept at 0 and dropped at 4. A processor
    // without the list files yields empty records, which the check skips before it looks at the
    // first group.
    for (long number = 0, count = sysconf(_SC_NPROCESSORS_CONF); number < count; ++number)
        for (auto& record : recordsOfProcessor("/sys/devices/system/cpu/cpu" + std::to_string(number), kind))
            if (!record.processors.empty() && lowestNumber(record.processors[0]) == number)
                records.push_back(std::move(record));
    return records;
}

} // namespace Kestrova::Platform
