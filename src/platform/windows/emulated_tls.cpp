// The C++ runtime keeps its thread-local variables, such as its record of the exceptions that a thread is
// handling, through `__emutls_get_address`. MinGW's keeps them on a key of its threads library, whose first
// use in a module takes a thread-local index that nothing gives back when the module is unloaded, and opens
// handles for the thread. A host that loads the library again and again would run out of indices after a
// thousand loads. So the library is linked with this one, which takes one index at load and frees it at
// unload.
//
// A thread's variables live in a block from a fixed pool, which the thread gives back when it ends, so
// that their first use allocates nothing: an exception that a driver throws on its thread must not call
// the heap for this. Only more threads at once than the pool holds, or more or larger variables than a
// block holds, fall back to the heap. So the pool grows by a block from the heap, which later threads
// reuse once the thread that held it has ended.
//
// A host's threads may outlive the library: a plug-in host unloads it while its workers live on, and they
// never reach the library's thread end again. So when the host unloads the library, its last destructor
// gives back every block that the pool has grown by, and all that any block keeps on the heap, whichever
// threads hold them. At the end of the process it gives back none: the system has ended those threads
// wherever they were, and takes the whole heap back itself.
#include "platform/thread_storage.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include <windows.h>

namespace {

/// What the compiler makes of each thread-local variable. The runtime numbers it on its first use.
struct EmulatedVariable {
    size_t size;
    size_t alignment;
    uintptr_t number;         ///< 0 until first used.
    const void* initialValue; ///< Null for a variable that starts as zeros.
};

/// A variable that did not fit into its thread's block.
struct HeapVariable {
    HeapVariable* next;
    uintptr_t number;
    void* address;
    size_t alignment;
};

constexpr size_t kVariablesInBlock = 8;
constexpr size_t kBytesInBlock = 256;
constexpr size_t kBlockAlignment = 16;
constexpr size_t kPooledBlocks = 64;

struct ThreadBlock {
    std::atomic<bool> taken = false; ///< Written by the thread that claims it, and by it as it ends.
    /// The block that the pool grew by before this one. Set before this one is published, and never after.
    ThreadBlock* nextGrown = nullptr;
    size_t bytesUsed = 0;
    void* variables[kVariablesInBlock] = {};
    HeapVariable* heapVariables = nullptr;
    alignas(kBlockAlignment) std::byte storage[kBytesInBlock] = {};
};

ThreadBlock pool[kPooledBlocks];
/// The blocks from the heap that the pool has grown by, the newest first. A block is only ever added, at
/// the front, so any thread may walk the list without a lock. Only the library's last destructor takes
/// them away.
std::atomic<ThreadBlock*> grownBlocks = nullptr;
std::atomic<uintptr_t> lastNumber = 0;

/// Set by `DllMain`: true when the host unloads the library, false as the process ends. A program that
/// links this file is never unloaded.
constinit bool hostUnloads = false;

void freeHeapVariables(ThreadBlock& block) {
    for (HeapVariable* variable = block.heapVariables; variable;) {
        HeapVariable* const next = variable->next;
        ::operator delete(variable->address, std::align_val_t(variable->alignment));
        delete variable;
        variable = next;
    }
    block.heapVariables = nullptr;
}

/// The loader holds its lock, so no thread's end runs meanwhile; freeing the index has emptied every
/// thread's pointer to its block; and the host's threads are outside the library.
void giveBackBlocks() {
    for (ThreadBlock& block : pool)
        freeHeapVariables(block);
    for (ThreadBlock* block = grownBlocks.exchange(nullptr, std::memory_order_acquire); block;) {
        ThreadBlock* const next = block->nextGrown;
        freeHeapVariables(*block);
        delete block;
        block = next;
    }
}

/// Leads each thread to its block. Taken by the loader's call before the library's first constructor
/// runs, and freed by the library's last destructor, so that the runtime finds it whenever it runs. The
/// loader's call at unload comes before the destructors.
constinit std::optional<uint32_t> blockIndex;

/// Constructed before the library's other objects, and so destroyed after them; only the release of the
/// runtime's arena (runtime_arena.cpp) is made as early, and the two may end in either order.
struct IndexRelease {
    ~IndexRelease() {
        // Freeing it empties it in every thread, so that its next owner finds nothing of ours there.
        if (blockIndex)
            Kestrova::Platform::freeStorageIndex(*blockIndex);
        blockIndex.reset();
        if (hostUnloads)
            giveBackBlocks();
    }
};
[[gnu::init_priority(101)]] IndexRelease indexRelease;

ThreadBlock* currentBlock() {
    return static_cast<ThreadBlock*>(Kestrova::Platform::getThreadValue(*blockIndex));
}

bool claim(ThreadBlock& block) {
    // A look first, which does not take the block's cache line from its thread.
    bool expected = false;
    return !block.taken.load(std::memory_order_relaxed) &&
           block.taken.compare_exchange_strong(expected, true, std::memory_order_acquire);
}

ThreadBlock* claimBlock() {
    for (ThreadBlock& block : pool)
        if (claim(block))
            return &block;
    for (ThreadBlock* block = grownBlocks.load(std::memory_order_acquire); block; block = block->nextGrown)
        if (claim(*block))
            return block;
    ThreadBlock* const block = new (std::nothrow) ThreadBlock;
    if (!block)
        return nullptr;
    block->taken.store(true, std::memory_order_relaxed);
    block->nextGrown = grownBlocks.load(std::memory_order_relaxed);
    while (!grownBlocks.compare_exchange_weak(block->nextGrown, block, std::memory_order_release,
                                              std::memory_order_relaxed)) {
    }
    return block;
}

/// Empties the block for the next thread that claims it.
void releaseBlock(ThreadBlock& block) {
    freeHeapVariables(block);
    block.bytesUsed = 0;
    std::memset(block.variables, 0, sizeof block.variables);
    block.taken.store(false, std::memory_order_release);
}

uintptr_t numberOf(EmulatedVariable& variable) {
    const std::atomic_ref number(variable.number);
    uintptr_t known = number.load(std::memory_order_acquire);
    if (known == 0) {
        // Two threads may race here; the loser's number stays unused.
        const uintptr_t fresh = ++lastNumber;
        known = number.compare_exchange_strong(known, fresh, std::memory_order_acq_rel) ? fresh : known;
    }
    return known;
}

void initialize(void* address, const EmulatedVariable& variable) {
    if (variable.initialValue)
        std::memcpy(address, variable.initialValue, variable.size);
    else
        std::memset(address, 0, variable.size);
}

/// The variable's place in the block, when it is there or fits there.
void* placeInBlock(ThreadBlock& block, uintptr_t number, const EmulatedVariable& variable) {
    if (number > kVariablesInBlock)
        return nullptr;
    void*& slot = block.variables[number - 1];
    if (slot || variable.alignment > kBlockAlignment)
        return slot;
    const size_t alignment = variable.alignment ? variable.alignment : 1;
    const size_t start = (block.bytesUsed + alignment - 1) / alignment * alignment;
    if (start + variable.size > kBytesInBlock)
        return nullptr;
    block.bytesUsed = start + variable.size;
    slot = block.storage + start;
    initialize(slot, variable);
    return slot;
}

void* placeOnHeap(ThreadBlock& block, uintptr_t number, const EmulatedVariable& variable) {
    for (const HeapVariable* known = block.heapVariables; known; known = known->next)
        if (known->number == number)
            return known->address;
    const size_t alignment = variable.alignment > alignof(void*) ? variable.alignment : alignof(void*);
    void* const address = ::operator new(variable.size ? variable.size : 1, std::align_val_t(alignment));
    initialize(address, variable);
    block.heapVariables = new (std::nothrow) HeapVariable{block.heapVariables, number, address, alignment};
    if (!block.heapVariables)
        std::abort();
    return address;
}

void NTAPI onModuleEvent(void*, DWORD reason, void*) {
    switch (reason) {
    case DLL_PROCESS_ATTACH: blockIndex = Kestrova::Platform::allocateStorageIndex(); break;
    case DLL_THREAD_DETACH:
        if (ThreadBlock* const block = blockIndex ? currentBlock() : nullptr) {
            Kestrova::Platform::setThreadValue(*blockIndex, nullptr);
            releaseBlock(*block);
        }
        break;
    default: break;
    }
}

} // namespace

// NOLINTNEXTLINE(bugprone-reserved-identifier): the compiler's calls give the name.
extern "C" void* __emutls_get_address(EmulatedVariable* variable) {
    const uintptr_t number = numberOf(*variable);
    ThreadBlock* block = blockIndex ? currentBlock() : nullptr;
    if (!block && blockIndex && (block = claimBlock()) &&
        !Kestrova::Platform::setThreadValue(*blockIndex, block)) {
        releaseBlock(*block);
        block = nullptr;
    }
    if (!block) {
        // Without an index or memory the runtime cannot go on; the toolchain's version ends likewise.
        std::abort();
    }
    if (void* const address = placeInBlock(*block, number, *variable))
        return address;
    return placeOnHeap(*block, number, *variable);
}

// The start-up code calls this after the loader's call, and at unload before the library's destructors.
// Any library that links the platform layer gets this one.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* reserved) {
    // The system passes null when the host frees the library, and else ends the process.
    if (reason == DLL_PROCESS_DETACH)
        hostUnloads = reserved == nullptr;
    return TRUE;
}

// The loader calls this at load, before the library's constructors, and for each thread that ends while
// the library is loaded.
extern "C" [[gnu::section(".CRT$XLE"), gnu::used]] const PIMAGE_TLS_CALLBACK quarnEmulatedTlsCallback =
    onModuleEvent;
