#pragma once

#include "base/memory/free_list.h"
#include "base/thread/lock.h"

namespace Kestrova {

/// Keeps up to `maxCount` freed elements of one size in front of the free store.
///
/// Any thread but an audio thread may call it. Every element must be put back in the end: the
/// destructor frees only those that are cached.
class FFreeListCache {
public:
    /// An element has at least 8 bytes.
    FFreeListCache(uint32_t maxCount, uint32_t elementSize);
    ~FFreeListCache();

    /// The element cached last, or else a new one.
    void* get();
    /// Caches an element that `get` gave, or frees it when the cache is full. Does nothing for null.
    void put(void* element);

private:
    void* takeCached();
    bool keepIfRoom(void* element);

    const uint32_t maxCount;
    const uint32_t elementSize;

    FLock lock; ///< Guards all below, and is never held while the free store is called.
    uint32_t count = 0;
    FreeList freeList;
};

} // namespace Kestrova
