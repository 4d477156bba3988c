/*
 * Keeps its bookkeeping beside the elements: each block has a stack of freed slot numbers and a
 * mark from which slots are unused, and an address is turned back into a slot number by its
 * offset.
 */
#include "base/memory/indexed_pool.h"

#include <algorithm>

namespace Kestrova {

FIndexedPool::Block::Block(size_t elementSize)
    : freeSlots(std::make_unique_for_overwrite<uint16_t[]>(kSlotsPerBlock)),
      data(std::make_unique_for_overwrite<std::byte[]>(kSlotsPerBlock * elementSize)) {}

FIndexedPool::FIndexedPool(uint16_t elementSize) : elementSize(elementSize) {
    blocks.emplace_back(elementSize);
}

void* FIndexedPool::allocate() {
    const ScopedLock guard(*this);
    const auto withRoom = std::ranges::find_if(blocks, &Block::hasRoom);
    // Adding a block may move the `Block` objects but not the arrays they own, so elements handed
    // out earlier stay where they are.
    Block& block = withRoom != blocks.end() ? *withRoom : blocks.emplace_back(elementSize);
    return block.data.get() + block.takeSlot() * elementSize;
}

void FIndexedPool::free(void* element) {
    const ScopedLock guard(*this);
    for (Block& block : blocks) {
        // An address before the block wraps round to an offset far beyond it.
        const size_t offset =
            reinterpret_cast<uintptr_t>(element) - reinterpret_cast<uintptr_t>(block.data.get());
        if (offset < kSlotsPerBlock * elementSize) {
            // With elements of 24 bytes, an offset of 50 gives slot 2.
            block.freeSlots[block.freeCount++] = static_cast<uint16_t>(offset / elementSize);
            return;
        }
    }
}

} // namespace Kestrova
