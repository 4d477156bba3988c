#pragma once

#include "base/text/string.h"

#include <cstdint>

namespace Kestrova {

/// A block of `getSize` bytes, of which the first `getFillSize` are in use. Adding bytes grows it in whole
/// steps; bytes that were never written are undefined. For one thread at a time.
///
/// An argument may point into the buffer itself. When memory runs out, a size does not fit 32 bits or a
/// range lies outside the buffer, the answer is false and the contents stay. Nothing throws.
class FMemoryBuffer {
public:
    static constexpr uint32_t kDefaultGrowDelta = 4096;

    /// A constructor that gets no memory leaves size 0.
    FMemoryBuffer() = default;
    explicit FMemoryBuffer(uint32_t initialSize);
    /// Sets every byte to `value`, though none is in use yet.
    FMemoryBuffer(uint32_t initialSize, uint8_t value);
    FMemoryBuffer(const void* bytes, uint32_t count);
    FMemoryBuffer(const FMemoryBuffer& other);
    FMemoryBuffer& operator=(const FMemoryBuffer& other);
    virtual ~FMemoryBuffer();

    bool assign(const FMemoryBuffer& other);
    /// Leaves `other` empty. Each keeps its step.
    void take(FMemoryBuffer& other);
    /// Compares the whole blocks, and not how much of them is in use.
    bool equals(const FMemoryBuffer& other) const;

    // Size

    /// Null at size 0. Valid until the size changes.
    uint8_t* getData() { return data; }
    const uint8_t* getData() const { return data; }
    uint32_t getSize() const { return size; }
    uint32_t getFillSize() const { return fillSize; }
    uint32_t getGrowDelta() const { return growDelta; }
    /// The step of growth. A 0 becomes the default at the next growth.
    void setGrowDelta(uint32_t step) { growDelta = step; }

    bool setSize(uint32_t newSize);
    /// To the first whole step that holds `minSize` bytes; never shrinks.
    bool grow(uint32_t minSize);
    /// Gives up the bytes that are not in use.
    bool compact();

    // Adding, in the machine's byte order. Null is refused, and only `putString` adds a terminator.

    bool put(const void* bytes, uint32_t count);
    bool put8(uint8_t value);
    bool put16(uint16_t value);
    bool putText8(const char* text);
    bool putText16(const char16_t* text);
    /// As UTF-16, which widens an `FString` in place.
    bool putString(const FStringView& text);
    bool prepend8(uint8_t value);
    bool prepend16(uint16_t value);
    /// An empty text is refused too.
    bool prependText8(const char* text);
    bool prependText16(const char16_t* text);
    /// Opens a gap of `count` bytes, at the end when `position` lies beyond it. A negative count removes
    /// bytes that are in use, but never all of them.
    bool insertSpace(uint32_t position, int32_t count);
    bool insertSpaceAtFront(int32_t count) { return insertSpace(0, count); }

    // The whole block, whether in use or not

    /// Reads from the fill size on, and advances it. Answers the number of bytes read.
    uint32_t get(void* out, uint32_t count);
    /// The ranges may overlap, and the block grows to hold the copy. A count of 0 is refused.
    bool copyWithin(uint32_t from, uint32_t to, uint32_t count);
    /// Moves the bytes up, or down for a negative amount, and sets the places they leave to `fill`.
    void shift(int32_t amount, uint8_t fill = 0);
    /// Two digits of either case per byte. A faulty text leaves no byte in use.
    bool fromHexString(const char* text);
    /// In upper case. False at size 0.
    bool toHexString(FString& out) const;

    // The bytes in use as a text. It gains a terminator if it has none, and that stays on failure; the
    // result is followed by one that does not count as in use.

    virtual bool toWideString(uint32_t codePage = kAnsiCodePage);
    /// Fails when the result takes more bytes than the UTF-16 text did.
    virtual bool toMultiByteString(uint32_t codePage = kAnsiCodePage);

private:
    bool holds(const void* address) const;
    bool openGap(uint32_t position, uint64_t count);
    bool insert(uint32_t position, const void* bytes, uint64_t count);
    template <class Unit>
    bool insertText(uint32_t position, const Unit* text);
    template <class From, class To>
    bool convertText(int32_t (*convert)(To*, const From*, int32_t, uint32_t), uint32_t codePage);

    uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t fillSize = 0;
    uint32_t growDelta = kDefaultGrowDelta;
};

} // namespace Kestrova
