/*
 * Allocates sample memory in several precisions and alignments. It has to come aligned and zeroed,
 * a request that cannot be met has to throw and leave the buffer empty, and the buffer has to
 * recognise the layout it was made for. The precision is set before `allocate`, which needs it for
 * the bytes per sample.
 */
#include "devices/port/sample_buffer.h"

#include "thrown_plain_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

namespace Kestrova::Quarn {
namespace {

using enum Precision;

TEST(SampleBuffer, IsAlignedSilenceEachTime) {
    SampleBuffer buffer;
    for (const Precision precision : {float64, float32})
        for (const uint32_t alignment : {16, 16, 4096}) {
            buffer.setPrecision(precision);
            const std::span bytes(static_cast<char*>(buffer.allocate(alignment, 256)),
                                  256 * static_cast<size_t>(precision));
            EXPECT_EQ(buffer.getData(), bytes.data());
            EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes.data()) % alignment, 0u);
            EXPECT_EQ(std::ranges::count(bytes, 0), std::ssize(bytes));
            // Dirties the memory, so that the next round, even one of the same size and alignment,
            // shows whether it is zeroed again.
            std::ranges::fill(bytes, 'x');
        }
    buffer.free();
    EXPECT_FALSE(buffer.isAllocated());
}

TEST(SampleBuffer, ThrowsRatherThanComeShort) {
    // A product in 32 bits would hide the excess: 2^30 + 1 frames of 4 bytes are 2^32 + 4 bytes,
    // which wrap to 4.
    const struct {
        Precision precision;
        uint32_t alignment, frames;
        const char* text;
    } cases[] = {
        {notSet, 16, 256, "Precision not set"},
        {float32, 0, 256, "alignedMalloc called with wrong alignment parameter"},
        {float32, 16, (1 << 30) + 1, "Not enough memory!"},
        {float64, 16, static_cast<uint32_t>(-256), "Not enough memory!"},
        {Precision{0xFFFFFFFE}, 16, 0xFFFFFFFF, "Not enough memory!"},
    };
    for (const auto& request : cases) {
        SampleBuffer buffer;
        buffer.setPrecision(request.precision);
        EXPECT_EQ(thrownPlainText([&] { buffer.allocate(request.alignment, request.frames); }), request.text);
        EXPECT_FALSE(buffer.isAllocated());
    }
}

TEST(SampleBuffer, FitsOnlyTheLayoutThatItWasMadeFor) {
    SampleBuffer buffer;
    buffer.setPrecision(float32);
    buffer.allocate(32, 256);
    EXPECT_TRUE(buffer.fits({256, 512, 32, float32}));
    EXPECT_FALSE(buffer.fits({128, 512, 32, float32}));
    EXPECT_FALSE(buffer.fits({256, 512, 16, float32}));
    // 128 frames of 8 bytes take the same 1024 bytes as 256 frames of 4, so an equal size in bytes
    // is not enough.
    EXPECT_FALSE(buffer.fits({128, 512, 32, float64}));
    buffer.free();
    EXPECT_FALSE(buffer.fits({256, 512, 32, float32}));
}

} // namespace
} // namespace Kestrova::Quarn
