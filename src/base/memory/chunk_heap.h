#pragma once

#include "base/thread/lock.h"

#include <memory>
#include <vector>

namespace Kestrova {

/// A first-fit heap of chunks of any size, carved from blocks that it keeps until it is destroyed.
/// Chunks lie back to back, each behind a 12-byte header, so they have no particular alignment.
///
/// Any thread but an audio thread may call it. When the free store throws, the heap is unchanged.
class FChunkHeap {
public:
    /// Makes no block yet. The block size doubles whenever a request needs it to, up to 2^31 bytes;
    /// from 0 it starts at what the first request needs.
    explicit FChunkHeap(uint32_t initialBlockSize) : blockSize(initialBlockSize) {}

    /// Null for a size of 0, and for one above 2^30 that would need a larger block.
    void* allocate(uint32_t size);
    /// Takes back a chunk. Does nothing for null, or when no header lies before the address.
    void free(void* chunk);

private:
    struct Block {
        uint32_t size;
        std::unique_ptr<std::byte[]> memory;

        void* allocate(uint32_t request);
    };

    Block* addBlockFor(uint32_t request);

    FLock lock;         ///< Guards all below, and the headers.
    uint32_t blockSize; ///< Of the next block.
    std::vector<Block> blocks;
};

} // namespace Kestrova
