// Counting in frames and blocks.
#pragma once

#include <quarn/port.h>

#include <cstdint>

namespace Kestrova::Quarn {

/// What the manager settles before a start, and every port's buffers are made for.
struct BlockLayout {
    int32_t blockFrames = 0;
    /// How far the output runs ahead of the input: one block in direct mode, two through the FIFOs.
    int64_t headroom = 0;
    /// Of the sample buffers, in bytes.
    int32_t alignment = 16;
    Precision precision = Precision::notSet;
};

/// One block, as the processing thread hands it to each device.
struct Block {
    int64_t position; ///< On the manager's count, which begins at 0 with each start.
    int32_t frames;
    int64_t headroom;
    int32_t bufferIndex; ///< The driver's half, which only a direct block touches.
    bool direct;
    /// The floating-point state that the host's code, the client's callback and its port filters, keeps
    /// on the processing thread from one call to the next.
    uint32_t& hostFloatControl;
};

/// For a dividend that is not negative and a positive divisor.
constexpr int64_t divideRoundingUp(int64_t dividend, int64_t divisor) {
    return (dividend + divisor - 1) / divisor;
}

} // namespace Kestrova::Quarn
