/*
 * Reports the machine's native architecture and its cores, caches or packages. processorRecords
 * fetches the system's variable-length records into one byte buffer, walks them, and copies each
 * into a ProcessorRecord that no longer depends on that buffer. A failed query gives an empty
 * list.
 */
#include "platform/topology.h"

#include <windows.h>

#include <cstddef>

namespace Kestrova::Platform {
namespace {

using SystemRecord = SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX;

LOGICAL_PROCESSOR_RELATIONSHIP toSystem(Relationship kind) {
    switch (kind) {
    case Relationship::core: return RelationProcessorCore;
    case Relationship::cache: return RelationCache;
    // Any other kind is answered with packages.
    default: return RelationProcessorPackage;
    }
}

/// The system's records end to end, each as long as it says itself.
std::vector<std::byte> querySystemRecords(LOGICAL_PROCESSOR_RELATIONSHIP relationship) {
    std::vector<std::byte> bytes;
    DWORD size = 0;
    const auto query = [&] {
        return GetLogicalProcessorInformationEx(relationship, reinterpret_cast<SystemRecord*>(bytes.data()),
                                                &size);
    };
    // The first query has no room and is expected to fail, leaving the needed size in `size`. Any
    // other outcome means there is nothing to fetch.
    if (query() || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return {};
    bytes.resize(size);
    if (!query())
        return {};
    // The measuring query left ERROR_INSUFFICIENT_BUFFER behind; without this a caller that looks
    // at the last error would take a success for a failure.
    SetLastError(ERROR_SUCCESS);
    // The second query may write less than was measured, and zero bytes left at the end would be
    // walked as a record of size 0, without end.
    bytes.resize(size);
    return bytes;
}

ProcessorRecord describe(const PROCESSOR_RELATIONSHIP& processor) {
    ProcessorRecord record;
    record.flags = processor.Flags;
    // The efficiency class follows the flags. Not every toolchain has a name for it.
    record.efficiencyClass = reinterpret_cast<const BYTE*>(&processor)[sizeof processor.Flags];
    // The masks lie at the end of the record, one for each group the core or package spans.
    const GROUP_AFFINITY* groups = processor.GroupMask;
    for (WORD i = 0; i < processor.GroupCount; ++i)
        record.processors.push_back({groups[i].Group, groups[i].Mask});
    return record;
}

ProcessorRecord describe(const CACHE_RELATIONSHIP& cache) {
    ProcessorRecord record;
    record.processors = {{cache.GroupMask.Group, cache.GroupMask.Mask}};
    record.cache = {cache.Level, cache.Associativity, cache.LineSize, cache.CacheSize,
                    static_cast<CacheType>(cache.Type)};
    return record;
}

} // namespace

Architecture nativeArchitecture() {
    SYSTEM_INFO info;
    // Unlike GetSystemInfo, this tells a 32-bit process on 64-bit Windows about the real machine,
    // not the emulated one.
    GetNativeSystemInfo(&info);
    switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_INTEL: return Architecture::x86;
    case PROCESSOR_ARCHITECTURE_AMD64: return Architecture::x64;
    case PROCESSOR_ARCHITECTURE_ARM64: return Architecture::arm64;
    case PROCESSOR_ARCHITECTURE_IA64: return Architecture::ia64;
    default: return Architecture::other;
    }
}

std::vector<ProcessorRecord> processorRecords(Relationship kind) {
    const std::vector<std::byte> bytes = querySystemRecords(toSystem(kind));
    std::vector<ProcessorRecord> records;
    for (size_t offset = 0; offset < bytes.size();) {
        const auto& record = *reinterpret_cast<const SystemRecord*>(&bytes[offset]);
        records.push_back(kind == Relationship::cache ? describe(record.Cache) : describe(record.Processor));
        // Records differ in length, so each gives the step to the next: sizes 48 and 80 put them
        // at offsets 0 and 48, and the walk ends at 128.
        offset += record.Size;
    }
    return records;
}

} // namespace Kestrova::Platform
