// A stream of bytes that another component owns.
#pragma once

#include <quarn/unknown.h>

namespace Kestrova {

/// Where a seek counts from.
inline constexpr int32_t kSeekFromStart = 0;
inline constexpr int32_t kSeekFromCurrent = 1;
inline constexpr int32_t kSeekFromEnd = 2;

/// The library goes by the out-parameters alone, and passes null for one that it does not need.
/// A stream is handed over, never queried for, so it has no id of its own.
class IByteStream : public IUnknown {
public:
    virtual Result read(void* buffer, int32_t size, int32_t* done) = 0;
    virtual Result write(const void* buffer, int32_t size, int32_t* done) = 0;
    virtual Result seek(int64_t position, int32_t mode, int64_t* newPosition) = 0;
    virtual Result tell(int64_t* position) = 0;

protected:
    ~IByteStream() = default;
};

} // namespace Kestrova
