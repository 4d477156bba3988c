/*
 * Elements go out from a linked list of unused ones and come back to its top; an empty list is
 * refilled with the chain of a new block.
 */
#include "base/memory/fixed_size_pool.h"

#include <algorithm>

namespace Kestrova {

FFixedSizePool::FFixedSizePool(uint32_t elementsPerBlock, uint32_t elementSize)
    : elementsPerBlock(std::max(elementsPerBlock, 1u)),
      elementSize(std::max(elementSize, FreeList::kSmallestElement)) {}

void* FFixedSizePool::allocate() {
    const ScopedLock guard(lock);
    // `addBlock` takes the lock again, so the lock must allow that to its holder.
    if (!freeList.first())
        freeList = FreeList(addBlock());
    return freeList.pop();
}

void FFixedSizePool::free(void* element) {
    if (!element)
        return;
    const ScopedLock guard(lock);
    freeList.push(element);
}

void* FFixedSizePool::addBlock() {
    auto block = std::make_unique_for_overwrite<std::byte[]>(size_t{elementsPerBlock} * elementSize);
    FreeList chain;
    // Pushing from the last element down leaves the first on top and null in the last.
    for (size_t index = elementsPerBlock; index-- > 0;)
        chain.push(&block[index * elementSize]);

    const ScopedLock guard(lock);
    blocks.push_back(std::move(block));
    return chain.first();
}

} // namespace Kestrova
