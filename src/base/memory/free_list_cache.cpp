/*
 * Moves elements between callers and a counted list, and turns to the free store when that list is
 * empty or full.
 */
#include "base/memory/free_list_cache.h"

#include <algorithm>
#include <new>

namespace Kestrova {

FFreeListCache::FFreeListCache(uint32_t maxCount, uint32_t elementSize)
    : maxCount(maxCount), elementSize(std::max(elementSize, FreeList::kSmallestElement)) {}

FFreeListCache::~FFreeListCache() {
    // Takes no lock, so no other thread may still be using the cache.
    while (void* const element = freeList.pop())
        ::operator delete(element);
}

void* FFreeListCache::get() {
    void* const cached = takeCached();
    return cached ? cached : ::operator new(elementSize);
}

void FFreeListCache::put(void* element) {
    if (element && !keepIfRoom(element))
        ::operator delete(element);
}

void* FFreeListCache::takeCached() {
    const ScopedLock guard(lock);
    if (count == 0)
        return nullptr;
    // The count changes with the list under one lock, so a count above 0 means that `pop` finds an
    // element.
    --count;
    return freeList.pop();
}

bool FFreeListCache::keepIfRoom(void* element) {
    const ScopedLock guard(lock);
    if (count == maxCount)
        return false;
    ++count;
    freeList.push(element);
    return true;
}

} // namespace Kestrova
