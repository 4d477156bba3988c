#include "base/memory/aligned.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Kestrova {
namespace {

TEST(AlignedMalloc, GivesWholeBlocksAtThePowerOfTwoInTheAlignment) {
    const std::pair<int32_t, uintptr_t> cases[] = {{2, 2},   {6, 2},   {16, 16},
                                                   {48, 16}, {64, 64}, {4096, 4096}};
    for (const auto& [alignment, multiple] : cases) {
        for (const int size : {0, 1, 100, 1000}) {
            void* const block = alignedMalloc(size, alignment);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % multiple, 0u) << alignment;
            std::memset(block, 0xFF, size);
            EXPECT_TRUE(alignedFree(block));
        }
    }
    EXPECT_TRUE(alignedFree(nullptr));
}

TEST(AlignedMalloc, ThrowsRatherThanGiveAShortOrCrookedBlock) {
    const char* const wrongAlignment = "alignedMalloc called with wrong alignment parameter";
    const char* const noMemory = "Not enough memory!";
    const struct {
        int64_t size;
        int32_t alignment;
        const char* text;
    } cases[] = {
        {100, 0, wrongAlignment},     {100, 1, wrongAlignment},
        {100, 7, wrongAlignment},     {100, -16, wrongAlignment},
        {-1, 16, noMemory},           {INT32_MAX - 23, 16, noMemory},
        {INT64_MAX, 16, noMemory},    {(1ll << 32) + 8, 16, noMemory},
        {0, INT32_MAX - 1, noMemory},
    };
    for (const auto& [size, alignment, text] : cases) {
        try {
            alignedFree(alignedMalloc(size, alignment));
            ADD_FAILURE() << size << " bytes at " << alignment;
        } catch (const char* thrown) {
            EXPECT_STREQ(thrown, text);
        }
    }
}

TEST(AlignedBlock, MovesWithItsSizeAndAlignment) {
    AlignedBlock first(100, 64), second(10, 16);
    std::byte* const address = first.data();
    second = std::move(first);
    EXPECT_EQ(second.data(), address);
    EXPECT_EQ(second.size(), 100);
    EXPECT_EQ(second.alignment(), 64);

    second = {};
    EXPECT_FALSE(second);
    EXPECT_EQ(second.size(), 0);
}

} // namespace
} // namespace Kestrova
