/*
 * Allocates one zeroed block sized by precision and frame count, and remembers the size and
 * alignment so that `fits` can spare a new allocation.
 */
#include "devices/port/sample_buffer.h"

#include "base/memory/aligned.h"

#include <algorithm>
#include <cstring>

namespace Kestrova::Quarn {
namespace {

int64_t bytesFor(uint32_t frames, Precision precision) {
    const uint64_t bytes = uint64_t{frames} * static_cast<uint32_t>(precision);
    return static_cast<int64_t>(std::min<uint64_t>(bytes, INT64_MAX));
}

} // namespace

void* SampleBuffer::allocate(uint32_t alignment, uint32_t frames) {
    // Checked before the old buffer is freed, so a throw leaves it in place.
    if (precision == Precision::notSet)
        throw "Precision not set";

    free();
    allocatedBytes = bytesFor(frames, precision);
    allocatedAlignment = static_cast<int32_t>(alignment);
    data = alignedMalloc(allocatedBytes, allocatedAlignment);
    return std::memset(data, 0, allocatedBytes);
}

void SampleBuffer::free() {
    alignedFree(data);
    data = nullptr;
}

bool SampleBuffer::fits(const BlockLayout& layout) const {
    // `free` clears only the pointer, so `data` must be tested first. The byte count also catches
    // a precision changed after allocation: 512 frames at 4 bytes hold 2048, not the 4096 needed
    // at 8.
    return data && precision == layout.precision && allocatedAlignment == layout.alignment &&
           allocatedBytes == bytesFor(layout.blockFrames, precision);
}

} // namespace Kestrova::Quarn
