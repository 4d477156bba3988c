// Heap blocks at a chosen alignment. Any thread but an audio thread may allocate and free them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace Kestrova {

/// `size` uninitialised bytes at a multiple of the largest power of two that divides `alignment`.
///
/// Throws a `const char*`: "alignedMalloc called with wrong alignment parameter" unless the alignment
/// is even and positive, and "Not enough memory!" when the heap refuses, or the size is negative or,
/// with its padding, does not fit 32 signed bits. The size is wide so that no caller need cut it.
void* alignedMalloc(int64_t size, int32_t alignment);

/// Frees a block of `alignedMalloc`, or nothing for null. Always true.
bool alignedFree(void* block);

/// Owns one block of `alignedMalloc`, or none, and remembers what it was asked for.
class AlignedBlock {
public:
    AlignedBlock() = default;
    /// Throws as `alignedMalloc` does. The bytes are uninitialised.
    AlignedBlock(int64_t size, int32_t alignment)
        : block{alignedMalloc(size, alignment), static_cast<int32_t>(size), alignment} {}
    AlignedBlock(AlignedBlock&& other) noexcept : block(std::exchange(other.block, {})) {}
    AlignedBlock& operator=(AlignedBlock other) noexcept {
        std::swap(block, other.block);
        return *this;
    }
    ~AlignedBlock() { alignedFree(block.address); }

    explicit operator bool() const { return block.address != nullptr; }
    std::byte* data() const { return as<std::byte>(); }
    template <class T>
    T* as() const {
        return static_cast<T*>(block.address);
    }
    int32_t size() const { return block.size; }
    int32_t alignment() const { return block.alignment; }

private:
    struct {
        void* address = nullptr;
        int32_t size = 0;
        int32_t alignment = 0;
    } block;
};

} // namespace Kestrova
