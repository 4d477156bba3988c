/*
 * Serves a request by walking the chunk headers of each block from its start, oldest block first,
 * and makes a new block only when no walk finds room. A fresh block is zeroed, and that zero size
 * tells the walk where untouched memory begins. Freeing just clears a flag; neighbouring free
 * chunks are joined later, by a walk that needs them. One lock covers both paths.
 */
#include "base/memory/chunk_heap.h"

#include <algorithm>

namespace Kestrova {
namespace {

constexpr uint32_t kMagic = 0x40834779;
constexpr uint64_t kHeaderSize = 12;
constexpr uint64_t kLargestBlock = uint64_t{1} << 31;

/// Lies before each chunk's memory, at any address.
struct __attribute__((packed, may_alias)) ChunkHeader {
    uint32_t magic;
    uint32_t size; ///< Without the header. 0 marks the rest of a block, which was never used.
    uint8_t used;
    uint8_t padding[3];

    static ChunkHeader& at(std::byte* address) { return *reinterpret_cast<ChunkHeader*>(address); }
    std::byte* memory() { return reinterpret_cast<std::byte*>(this) + kHeaderSize; }

    void makeFree(uint64_t newSize) {
        magic = kMagic;
        size = static_cast<uint32_t>(newSize);
        used = 0;
    }

    /// Makes a free chunk of all beyond `request`, if that could serve a like request with room to spare.
    void splitIfRoomy(uint32_t request) {
        // With 100 bytes and a request of 30 the limit is 2 * 42 = 84, so the rest becomes a free
        // chunk of 100 - 30 - 12 = 58. That must be worked out before the size is overwritten.
        if (size <= 2 * (request + kHeaderSize))
            return;
        at(memory() + request).makeFree(size - request - kHeaderSize);
        size = request;
    }

    void* handOut() {
        used = 1;
        return memory();
    }
};
static_assert(sizeof(ChunkHeader) == kHeaderSize);

} // namespace

void* FChunkHeap::Block::allocate(uint32_t request) {
    ChunkHeader* freeBefore = nullptr;
    for (uint64_t offset = 0; offset + kHeaderSize + request <= size;) {
        ChunkHeader& chunk = ChunkHeader::at(&memory[offset]);
        if (chunk.size == 0)
            chunk.makeFree(request);
        // The next header is found through this one's size, so an overwritten header ends the walk
        // of this block.
        if (chunk.magic != kMagic)
            return nullptr;

        const uint64_t extent = kHeaderSize + chunk.size;
        if (!chunk.used && chunk.size >= request) {
            chunk.splitIfRoomy(request);
            return chunk.handOut();
        }
        // Free chunks of 20 and 30 bytes together serve a request of 50, since the second header
        // joins the memory: 20 + 12 + 30 = 62.
        if (!chunk.used && freeBefore && freeBefore->size + extent >= request) {
            freeBefore->makeFree(freeBefore->size + extent);
            return freeBefore->handOut();
        }
        freeBefore = chunk.used ? nullptr : &chunk;
        offset += extent;
    }
    return nullptr;
}

FChunkHeap::Block* FChunkHeap::addBlockFor(uint32_t request) {
    const uint64_t needed = request + std::max<uint64_t>(request, kHeaderSize);
    if (needed > std::max<uint64_t>(blockSize, kLargestBlock))
        return nullptr;

    uint64_t size = blockSize > 0 ? blockSize : needed;
    // From 1000, a request of 1500 needs 3000, and the size goes through 2000 to 4000. The check
    // above makes sure that the loop ends.
    while (size < needed)
        size = std::min(2 * size, kLargestBlock);

    blocks.push_back({static_cast<uint32_t>(size), std::make_unique<std::byte[]>(size)});
    blockSize = blocks.back().size;
    return &blocks.back();
}

void* FChunkHeap::allocate(uint32_t size) {
    if (size == 0 || size + kHeaderSize > INT32_MAX)
        return nullptr;

    const ScopedLock guard(lock);
    for (Block& block : blocks)
        if (void* const chunk = block.allocate(size))
            return chunk;
    Block* const fresh = addBlockFor(size);
    return fresh ? fresh->allocate(size) : nullptr;
}

void FChunkHeap::free(void* chunk) {
    if (!chunk)
        return;
    const ScopedLock guard(lock);
    ChunkHeader& header = ChunkHeader::at(static_cast<std::byte*>(chunk) - kHeaderSize);
    if (header.magic == kMagic)
        header.used = 0;
}

} // namespace Kestrova
