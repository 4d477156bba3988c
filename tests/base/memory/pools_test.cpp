#include "base/memory/chunk_heap.h"
#include "base/memory/fixed_size_pool.h"
#include "base/memory/free_list_cache.h"
#include "base/memory/indexed_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <span>
#include <thread>
#include <vector>

namespace Kestrova {
namespace {

constexpr int kHeader = 12;

intptr_t distance(const void* from, const void* to) {
    return reinterpret_cast<intptr_t>(to) - reinterpret_cast<intptr_t>(from);
}

TEST(ChunkHeap, ReusesTheFirstChunkThatFitsAndSplitsOnlyARoomyOne) {
    const struct {
        uint32_t request;
        int nextOffset; ///< Where a chunk of one byte then goes.
    } cases[] = {{100, 2 * (100 + kHeader)}, {38, 2 * (100 + kHeader)}, {37, 37 + kHeader}};
    for (const auto& [request, nextOffset] : cases) {
        FChunkHeap heap(4096);
        void* const first = heap.allocate(100);
        EXPECT_EQ(distance(first, heap.allocate(100)), 100 + kHeader);
        heap.free(first);
        EXPECT_EQ(heap.allocate(request), first);
        EXPECT_EQ(distance(first, heap.allocate(1)), nextOffset) << request;
    }
}

TEST(ChunkHeap, MergesTwoFreeNeighboursWhenTogetherTheyFit) {
    FChunkHeap heap(4096);
    void* chunks[4];
    std::ranges::generate(chunks, [&] { return heap.allocate(50); });
    heap.free(chunks[0]);
    heap.free(chunks[2]);
    EXPECT_GT(distance(chunks[3], heap.allocate(60)), 0) << "merged across a chunk in use";

    heap.free(chunks[3]);
    EXPECT_GT(distance(chunks[3], heap.allocate(100 + kHeader + 1)), 0);
    EXPECT_EQ(heap.allocate(100 + kHeader), chunks[2]);
}

TEST(ChunkHeap, DoublesItsBlocksForGood) {
    FChunkHeap heap(4096);
    for (int block = 0; block < 2; ++block) {
        const uint32_t request = block == 0 ? 3000 : 100;
        void* const first = heap.allocate(request);
        EXPECT_EQ(distance(first, heap.allocate(8192 - request - 2 * kHeader)), request + kHeader);
    }
}

TEST(ChunkHeap, ATinyBlockSizeStillLeavesRoomForTheHeader) {
    for (const uint32_t initialBlockSize : {0, 1, 8, 13, 16}) {
        FChunkHeap heap(initialBlockSize);
        for (const uint32_t size : {1, 4, 8, 11, 100}) {
            void* const chunk = heap.allocate(size);
            ASSERT_NE(chunk, nullptr) << initialBlockSize << ", " << size;
            std::memset(chunk, 0xFF, size);
        }
    }
}

TEST(ChunkHeap, RefusesWhatItCannotServeAndCarriesOn) {
    FChunkHeap heap(4096);
    for (const uint32_t size : {0u, (1u << 30) + 1, 0x7FFFFFF4u, 0xFFFFFFF8u})
        EXPECT_EQ(heap.allocate(size), nullptr) << size;
    EXPECT_NE(heap.allocate(1), nullptr);
}

TEST(ChunkHeap, LeavesAloneWhatHasNoHeader) {
    FChunkHeap heap(4096);
    std::vector<char> foreign(32, 1);
    heap.free(&foreign[16]);
    heap.free(nullptr);
    EXPECT_EQ(foreign, std::vector<char>(32, 1));

    auto* const damaged = static_cast<char*>(heap.allocate(100));
    heap.free(damaged);
    damaged[-kHeader] ^= 1;
    const intptr_t offset = distance(damaged, heap.allocate(100));
    EXPECT_TRUE(offset < 0 || offset >= 4096) << "a block with a damaged header is still in use";
}

TEST(FixedSizePool, HandsOutBlocksInAddressOrderAndFreedElementsFirst) {
    const std::pair<uint32_t, int> sizesAndStrides[] = {{16, 16}, {9, 9}, {1, 8}};
    for (const auto& [size, stride] : sizesAndStrides) {
        FFixedSizePool pool(4, size);
        void* elements[6];
        std::ranges::generate(elements, [&] { return pool.allocate(); });
        for (const int index : {1, 2, 3, 5})
            EXPECT_EQ(distance(elements[index - 1], elements[index]), stride) << size;

        pool.free(elements[1]);
        pool.free(elements[4]);
        pool.free(nullptr);
        EXPECT_EQ(pool.allocate(), elements[4]);
        EXPECT_EQ(pool.allocate(), elements[1]);
        EXPECT_EQ(distance(elements[5], pool.allocate()), stride);
    }
}

TEST(FixedSizePool, AnAddedBlockIsAChainOfItsOwn) {
    FFixedSizePool pool(2, 16);
    auto** const first = static_cast<void**>(pool.addBlock());
    ASSERT_EQ(distance(first, *first), 16);
    EXPECT_EQ(*static_cast<void**>(*first), nullptr);
    EXPECT_NE(pool.allocate(), first);
}

TEST(FreeListCache, KeepsTheFirstFewAndGivesThemBackInReverse) {
    FFreeListCache cache(2, 32);
    void* elements[3];
    std::ranges::generate(elements, [&] { return cache.get(); });
    for (int round = 0; round < 2; ++round) {
        cache.put(nullptr);
        for (void* const element : elements)
            cache.put(element);
        EXPECT_EQ(cache.get(), elements[1]);
        EXPECT_EQ(cache.get(), elements[0]);
        elements[2] = cache.get();
    }
    for (void* const element : elements)
        cache.put(element);
}

TEST(IndexedPool, FillsTheOldestBlockFirst) {
    constexpr int kSlots = FIndexedPool::kSlotsPerBlock;
    FIndexedPool pool(8);
    auto* const first = static_cast<char*>(pool.allocate());
    for (int slot = 1; slot < kSlots; ++slot)
        ASSERT_EQ(pool.allocate(), first + 8 * slot);
    void* const inSecondBlock = pool.allocate();
    std::memset(inSecondBlock, 0, 8);

    pool.free(first + 8 * (kSlots - 1));
    pool.free(first + 8 * 5);
    pool.free(inSecondBlock);
    pool.free(nullptr);
    pool.free(&pool);
    EXPECT_EQ(pool.allocate(), first + 8 * 5);
    EXPECT_EQ(pool.allocate(), first + 8 * (kSlots - 1));
    EXPECT_EQ(pool.allocate(), inSecondBlock);
    EXPECT_EQ(distance(inSecondBlock, pool.allocate()), 8);
}

/// Several threads take and give back pieces of up to `largest` bytes at random. Each fills its own
/// with a mark, which must still be there when it gives them back.
void expectPiecesNeverOverlap(uint32_t largest, auto take, auto giveBack) {
    constexpr int kThreads = 4, kPlaces = 32, kRounds = 5000;
    const auto churn = [&](int thread) {
        std::minstd_rand random(thread + 1);
        std::span<uint8_t> pieces[kPlaces];
        for (int round = 0; round < kRounds + kPlaces; ++round) {
            const bool lastPass = round >= kRounds;
            const int place = lastPass ? round - kRounds : random() % kPlaces;
            const auto mark = static_cast<uint8_t>(thread * kPlaces + place);
            std::span<uint8_t>& piece = pieces[place];
            ASSERT_EQ(std::ranges::count(piece, mark), std::ssize(piece));
            giveBack(piece.data());
            if (lastPass)
                continue;
            const uint32_t size = 1 + random() % largest;
            piece = {static_cast<uint8_t*>(take(size)), size};
            std::ranges::fill(piece, mark);
        }
    };
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < kThreads; ++thread)
        threads.emplace_back(churn, thread);
}

TEST(Pools, ServeSeveralThreadsAtOnce) {
    FChunkHeap heap(256);
    expectPiecesNeverOverlap(
        300, [&](uint32_t size) { return heap.allocate(size); }, [&](void* piece) { heap.free(piece); });

    FFixedSizePool fixed(5, 21);
    expectPiecesNeverOverlap(
        21, [&](uint32_t) { return fixed.allocate(); }, [&](void* piece) { fixed.free(piece); });

    FFreeListCache cache(3, 4);
    expectPiecesNeverOverlap(
        4, [&](uint32_t) { return cache.get(); }, [&](void* piece) { cache.put(piece); });

    FIndexedPool indexed(3);
    expectPiecesNeverOverlap(
        3, [&](uint32_t) { return indexed.allocate(); }, [&](void* piece) { indexed.free(piece); });
}

} // namespace
} // namespace Kestrova
