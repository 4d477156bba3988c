/*
 * Manages one heap block with two lengths, its size and the part in use, and keeps the second no
 * larger than the first. Added bytes go through `insert`, which first copies a source that lies in
 * the buffer itself, and `openGap`, which grows the block and moves the tail. Every change of size
 * ends in `setSize`, the one place that reallocates. Text conversions build their result in a
 * second buffer and take it over once it is complete.
 */
#include "base/memory/memory_buffer.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Kestrova {
namespace {

constexpr uint64_t kMaxSize = UINT32_MAX;
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kHexBase = 16;
constexpr uint32_t kDigitsPerByte = 2;

} // namespace

FMemoryBuffer::FMemoryBuffer(uint32_t initialSize) {
    setSize(initialSize);
}

FMemoryBuffer::FMemoryBuffer(uint32_t initialSize, uint8_t value) : FMemoryBuffer(initialSize) {
    std::fill_n(data, size, value);
}

// Sizing first gives a block of exactly `count` bytes; `put` alone would round it up to a whole
// step.
FMemoryBuffer::FMemoryBuffer(const void* bytes, uint32_t count) {
    if (bytes && setSize(count))
        put(bytes, count);
}

FMemoryBuffer::FMemoryBuffer(const FMemoryBuffer& other) : growDelta(other.growDelta) {
    assign(other);
}

FMemoryBuffer& FMemoryBuffer::operator=(const FMemoryBuffer& other) {
    assign(other);
    return *this;
}

FMemoryBuffer::~FMemoryBuffer() {
    std::free(data);
}

bool FMemoryBuffer::assign(const FMemoryBuffer& other) {
    if (&other == this)
        return true;
    if (!setSize(other.size))
        return false;
    std::copy_n(other.data, size, data);
    fillSize = other.fillSize;
    growDelta = other.growDelta;
    return true;
}

void FMemoryBuffer::take(FMemoryBuffer& other) {
    if (&other == this)
        return;
    std::free(std::exchange(data, std::exchange(other.data, nullptr)));
    size = std::exchange(other.size, 0);
    fillSize = std::exchange(other.fillSize, 0);
}

bool FMemoryBuffer::equals(const FMemoryBuffer& other) const {
    return &other == this || std::equal(data, data + size, other.data, other.data + other.size);
}

// Size

bool FMemoryBuffer::setSize(uint32_t newSize) {
    if (newSize == size)
        return true;
    // What `realloc` does for size 0 varies between libraries, so that case frees the block
    // itself. When `realloc` fails, the old block is still valid and nothing has been changed.
    if (newSize == 0)
        std::free(std::exchange(data, nullptr));
    else if (void* block = std::realloc(data, newSize))
        data = static_cast<uint8_t*>(block);
    else
        return false;
    size = newSize;
    fillSize = std::min(fillSize, size);
    return true;
}

bool FMemoryBuffer::grow(uint32_t minSize) {
    if (minSize <= size)
        return true;
    if (growDelta == 0)
        growDelta = kDefaultGrowDelta;
    // Rounds up to a multiple of the step: 5000 with a step of 4096 gives 9095 / 4096 = 2 steps,
    // or 8192. The sum is 64 bits wide because rounding can pass 2^32 - 1, which the next line
    // refuses.
    const uint64_t newSize = (uint64_t{minSize} + growDelta - 1) / growDelta * growDelta;
    return newSize <= kMaxSize && setSize(static_cast<uint32_t>(newSize));
}

bool FMemoryBuffer::compact() {
    return setSize(fillSize);
}

// Adding

bool FMemoryBuffer::holds(const void* address) const {
    // One unsigned comparison checks both ends, as an address below the block wraps round to a
    // huge offset. At size 0 the answer is false for every address.
    return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(data) < size;
}

bool FMemoryBuffer::openGap(uint32_t position, uint64_t count) {
    const uint64_t needed = fillSize + count;
    if (needed > kMaxSize || !grow(static_cast<uint32_t>(needed)))
        return false;
    // `grow` may have moved the block, so the addresses are formed only now. A position at or past
    // the end has no tail to move. The gap itself is not cleared.
    if (position < fillSize)
        std::memmove(data + position + count, data + position, fillSize - position);
    fillSize = static_cast<uint32_t>(needed);
    return true;
}

bool FMemoryBuffer::insert(uint32_t position, const void* bytes, uint64_t count) {
    if (!bytes)
        return false;
    const auto* source = static_cast<const uint8_t*>(bytes);
    FMemoryBuffer copy; // Making room moves the buffer's own bytes.
    if (holds(source)) {
        if (count > static_cast<uint64_t>(data + size - source) ||
            !copy.setSize(static_cast<uint32_t>(count)))
            return false;
        std::copy_n(source, count, copy.data);
        source = copy.data;
    }
    if (!openGap(position, count))
        return false;
    std::copy_n(source, count, data + position);
    return true;
}

template <class Unit>
bool FMemoryBuffer::insertText(uint32_t position, const Unit* text) {
    return text && insert(position, text, std::char_traits<Unit>::length(text) * sizeof(Unit));
}

bool FMemoryBuffer::put(const void* bytes, uint32_t count) {
    return insert(fillSize, bytes, count);
}

bool FMemoryBuffer::put8(uint8_t value) {
    return put(&value, sizeof value);
}

bool FMemoryBuffer::put16(uint16_t value) {
    return put(&value, sizeof value);
}

bool FMemoryBuffer::putText8(const char* text) {
    return insertText(fillSize, text);
}

bool FMemoryBuffer::putText16(const char16_t* text) {
    return insertText(fillSize, text);
}

bool FMemoryBuffer::putString(const FStringView& text) {
    // A plain view cannot widen itself and may lack a terminator; a copy has both.
    const char16_t* const units = text.text();
    FString copy;
    const bool copied =
        text.isWide() ? copy.assign16(units, text.length(), false) : copy.assign(text) && copy.ensureWide();
    // One more unit takes the terminator along, so 3 units add 8 bytes.
    return copied && insert(fillSize, copy.text16(), (copy.length() + 1) * sizeof(char16_t));
}

bool FMemoryBuffer::prepend8(uint8_t value) {
    return insert(0, &value, sizeof value);
}

bool FMemoryBuffer::prepend16(uint16_t value) {
    return insert(0, &value, sizeof value);
}

bool FMemoryBuffer::prependText8(const char* text) {
    return text && *text != 0 && insertText(0, text);
}

bool FMemoryBuffer::prependText16(const char16_t* text) {
    return text && *text != 0 && insertText(0, text);
}

bool FMemoryBuffer::insertSpace(uint32_t position, int32_t count) {
    if (count >= 0)
        return openGap(position, count);
    const uint32_t removed = 0 - static_cast<uint32_t>(count);
    // The first test keeps the subtraction in the second from wrapping.
    if (removed >= fillSize || position > fillSize - removed)
        return false;
    // With 10 bytes in use, position 2 and a count of -3, the fill size becomes 7 and the 5 bytes
    // from offset 5 move to offset 2.
    fillSize -= removed;
    std::memmove(data + position, data + position + removed, fillSize - position);
    return true;
}

// The whole block

uint32_t FMemoryBuffer::get(void* out, uint32_t count) {
    // The fill size never exceeds the size, so this cannot wrap. With 100 bytes, 90 of them in
    // use, a request for 20 gets 10.
    count = std::min(count, size - fillSize);
    if (!out || count == 0)
        return 0;
    std::memmove(out, data + fillSize, count);
    fillSize += count;
    return count;
}

bool FMemoryBuffer::copyWithin(uint32_t from, uint32_t to, uint32_t count) {
    const uint64_t end = uint64_t{to} + count;
    if (count == 0 || uint64_t{from} + count > size || end > kMaxSize)
        return false;
    // Grows to exactly the end of the copy, not to a whole step, and leaves the fill size alone.
    if (end > size && !setSize(static_cast<uint32_t>(end)))
        return false;
    std::memmove(data + to, data + from, count);
    return true;
}

void FMemoryBuffer::shift(int32_t amount, uint8_t fill) {
    // The shift algorithms return the edge of the moved bytes, which bounds the part to fill. For
    // an amount of the size or more they move nothing and return the far edge, so the whole block
    // is filled; an amount of 0 fills nothing.
    uint8_t* const end = data + size;
    if (amount > 0)
        std::fill(data, std::shift_right(data, end, amount), fill);
    else
        std::fill(std::shift_left(data, end, -int64_t{amount}), end, fill);
}

bool FMemoryBuffer::fromHexString(const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    if (length == 0 || length % kDigitsPerByte != 0) {
        fillSize = 0;
        return false;
    }
    FMemoryBuffer copy;
    // The copy includes the terminator and lies outside this buffer, so the second call takes the
    // path below.
    if (holds(text)) // Resizing would take the text away.
        return copy.insert(0, text, length + 1) && fromHexString(reinterpret_cast<const char*>(copy.data));
    if (length / kDigitsPerByte > kMaxSize || !setSize(static_cast<uint32_t>(length / kDigitsPerByte)))
        return false;

    fillSize = 0;
    for (uint32_t i = 0; i < size; ++i, text += kDigitsPerByte) {
        uint8_t byte = 0;
        // Both digits must be consumed: for "4G" the parse stops after one, and the text is
        // refused with the fill size still 0.
        if (std::from_chars(text, text + kDigitsPerByte, byte, kHexBase).ptr != text + kDigitsPerByte)
            return false;
        data[i] = byte;
    }
    fillSize = size;
    return true;
}

bool FMemoryBuffer::toHexString(FString& out) const {
    if (size == 0 || size > FString::kMaxLength / kDigitsPerByte)
        return false;
    char* const text = static_cast<char*>(std::malloc(size * kDigitsPerByte + 1));
    if (!text)
        return false;
    char* next = text;
    for (const uint8_t byte : std::span(data, size)) {
        *next++ = kHexDigits[byte / kHexBase];
        *next++ = kHexDigits[byte % kHexBase];
    }
    *next = 0;
    out.take(text, false);
    return true;
}

// The bytes as a text

/// The result gets as many units as the text has bytes.
template <class From, class To>
bool FMemoryBuffer::convertText(int32_t (*convert)(To*, const From*, int32_t, uint32_t), uint32_t codePage) {
    if (fillSize == 0)
        return true;
    if (fillSize % sizeof(From) != 0)
        return false;
    // Reads `data` anew at each call, as adding the terminator may move the block.
    const auto text = [this] { return reinterpret_cast<const From*>(data); };
    constexpr From kTerminator = 0;
    if (text()[fillSize / sizeof(From) - 1] != kTerminator && !put(&kTerminator, sizeof kTerminator))
        return false;

    FMemoryBuffer result;
    // The limit lets `fillSize` pass as an `int32_t` and keeps twice its value within 32 bits.
    if (fillSize > INT32_MAX || !result.setSize(fillSize * sizeof(To)))
        return false;
    const int32_t written = convert(reinterpret_cast<To*>(result.data), text(), fillSize, codePage);
    if (written < 1)
        return false;
    // The bytes "abc" become 4 with the terminator; the result has room for 4 UTF-16 units, all 4
    // are written, and 6 bytes count as in use.
    result.fillSize = (written - 1) * sizeof(To);
    take(result);
    return true;
}

bool FMemoryBuffer::toWideString(uint32_t codePage) {
    return convertText(FString::multiByteToWide, codePage);
}

bool FMemoryBuffer::toMultiByteString(uint32_t codePage) {
    return convertText(FString::wideToMultiByte, codePage);
}

} // namespace Kestrova
