#pragma once

#include "base/thread/lock.h"

#include <memory>
#include <vector>

namespace Kestrova {

/// Hands out elements of one size from blocks of numbered slots, which it keeps until it is destroyed.
/// It never writes to an element, so one may be as small as a byte.
///
/// Any thread but an audio thread may call it; the pool is its own lock. When the free store throws,
/// the pool is unchanged.
class FIndexedPool : public FLock {
public:
    static constexpr uint16_t kSlotsPerBlock = 65535;

    /// Makes the first block. `elementSize` must not be 0.
    explicit FIndexedPool(uint16_t elementSize);

    /// From the oldest block with room: the slot freed last, or else the lowest never used.
    void* allocate();
    /// Takes back an element of this pool. Does nothing for null or any other address outside it.
    void free(void* element);

private:
    struct Block {
        explicit Block(size_t elementSize);

        bool hasRoom() const { return freeCount > 0 || nextSlot < kSlotsPerBlock; }
        uint16_t takeSlot() { return freeCount > 0 ? freeSlots[--freeCount] : nextSlot++; }

        std::unique_ptr<uint16_t[]> freeSlots; ///< A stack of `freeCount` slot numbers.
        std::unique_ptr<std::byte[]> data;
        uint16_t freeCount = 0;
        uint16_t nextSlot = 0; ///< From here on no slot was ever handed out.
    };

    const size_t elementSize;
    std::vector<Block> blocks;
};

} // namespace Kestrova
