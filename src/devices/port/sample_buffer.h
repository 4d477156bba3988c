#pragma once

#include "devices/frames.h"

#include <quarn/port.h>

namespace Kestrova::Quarn {

/// One block of a port's samples in the client's precision. It is allocated while no block runs, and
/// then belongs to the processing thread.
class SampleBuffer final : public ISampleBuffer {
public:
    SampleBuffer() = default;
    SampleBuffer(const SampleBuffer&) = delete;
    SampleBuffer& operator=(const SampleBuffer&) = delete;
    ~SampleBuffer() { SampleBuffer::free(); }

    void* getData() override { return data; }
    void setPrecision(Precision value) override { precision = value; }
    Precision getPrecision() override { return precision; }
    void* allocate(uint32_t alignment, uint32_t frames) override;
    bool isAllocated() override { return data != nullptr; }
    void free() override;

    /// Whether it is allocated just as `layout` wants it.
    bool fits(const BlockLayout& layout) const;

private:
    void* data = nullptr;
    Precision precision = Precision::notSet;
    int64_t allocatedBytes = 0;
    int32_t allocatedAlignment = 0;
};

} // namespace Kestrova::Quarn
