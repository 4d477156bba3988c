#pragma once

#include "base/memory/free_list.h"
#include "base/thread/lock.h"

#include <memory>
#include <vector>

namespace Kestrova {

/// Hands out elements of one size, carved from blocks that it keeps until it is destroyed.
///
/// Any thread but an audio thread may call it. When the free store throws, the pool is unchanged.
class FFixedSizePool {
public:
    /// Makes no block yet. A block has at least one element, and an element at least 8 bytes.
    FFixedSizePool(uint32_t elementsPerBlock, uint32_t elementSize);

    /// The element freed last; failing that, the next of a block in address order.
    void* allocate();
    /// Takes back an element of this pool, or nothing for null.
    void free(void* element);

    /// Makes a block whose elements each hold the address of the next, the last one null. The pool
    /// owns the block, but the chain is the caller's: `allocate` does not draw on it.
    void* addBlock();

private:
    const uint32_t elementsPerBlock;
    const uint32_t elementSize;

    FLock lock; ///< Guards all below.
    FreeList freeList;
    std::vector<std::unique_ptr<std::byte[]>> blocks;
};

} // namespace Kestrova
