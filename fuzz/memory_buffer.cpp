// The memory buffer under a random series of operations, each checked against a plain model: a vector
// of the allocated bytes, in which a byte that was never written is unknown.
#include "fuzz_support.h"

#include "base/memory/memory_buffer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace Kestrova::Fuzz {
namespace {

// Outside 0 to 255, which is why the model holds its bytes as int16_t.
constexpr int16_t kUnknown = -1;

struct Model {
    std::vector<int16_t> bytes; ///< All that is allocated.
    // Never more than the allocated size: `setSize` cuts it when the allocation shrinks below it.
    uint32_t fillSize = 0;
    uint32_t growDelta = FMemoryBuffer::kDefaultGrowDelta;

    // Bytes gained by growing are unknown, even where an earlier, larger allocation had held a
    // value.
    void setSize(uint32_t size) {
        bytes.resize(size, kUnknown);
        fillSize = std::min(fillSize, size);
    }

    /// The growth rule of every operation that adds bytes.
    void makeRoom(uint64_t needed) {
        if (needed <= bytes.size())
            return;
        // A step of zero turns into the default at the first real growth and stays so, which
        // `checkSame` sees through `getGrowDelta`.
        if (growDelta == 0)
            growDelta = FMemoryBuffer::kDefaultGrowDelta;
        // Rounds up to a whole number of steps: 65 bytes with a step of 64 give (65 + 63) / 64 *
        // 64 = 128. The 64-bit `needed` keeps the sum from wrapping.
        setSize(static_cast<uint32_t>((needed + growDelta - 1) / growDelta * growDelta));
    }

    /// Bytes in at `position`, or at the end when it lies beyond.
    void insert(uint32_t position, const std::vector<int16_t>& added) {
        position = std::min(position, fillSize);
        makeRoom(uint64_t{fillSize} + added.size());
        // The tail is copied out first because its old and new places can overlap. With 5 bytes
        // filled, 3 added at position 2 send bytes 2 to 4 to 5 to 7.
        std::vector<int16_t> moved(bytes.begin() + position, bytes.begin() + fillSize);
        std::copy(added.begin(), added.end(), bytes.begin() + position);
        std::copy(moved.begin(), moved.end(), bytes.begin() + position + added.size());
        fillSize += static_cast<uint32_t>(added.size());
    }

    bool filledBytesKnown() const {
        return std::none_of(bytes.begin(), bytes.begin() + fillSize,
                            [](int16_t byte) { return byte == kUnknown; });
    }
};

// Read as unsigned bytes, so 0xFF becomes 255 and cannot be taken for `kUnknown`.
std::vector<int16_t> known(const void* bytes, size_t count) {
    const auto* first = static_cast<const uint8_t*>(bytes);
    return {first, first + count};
}

// Compares all that is allocated, not just the filled part, and skips the bytes whose value the
// model does not know. An empty buffer must have null data.
void checkSame(const FMemoryBuffer& buffer, const Model& model) {
    QUARN_FUZZ_CHECK(buffer.getSize() == model.bytes.size());
    QUARN_FUZZ_CHECK(buffer.getFillSize() == model.fillSize);
    QUARN_FUZZ_CHECK(buffer.getGrowDelta() == model.growDelta);
    QUARN_FUZZ_CHECK((buffer.getData() == nullptr) == model.bytes.empty());
    for (size_t index = 0; index < model.bytes.size(); ++index)
        QUARN_FUZZ_CHECK(model.bytes[index] == kUnknown || buffer.getData()[index] == model.bytes[index]);
}

/// The texts that the code page maps one to one.
char16_t fromAnsi(uint8_t byte) {
    constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Only 0x80 to 0x9F go through the table, 0x9F reaching its last entry, index 31. Any other
    // byte is its own code unit.
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

// Runs one operation on the buffer and repeats its effect on the model. Each case checks the
// operation's own answer; the caller then compares the two states.
void step(Input& input, FMemoryBuffer& buffer, Model& model) {
    switch (input.ConsumeIntegralInRange(0, 17)) {
    case 0: {
        const std::string bytes = input.ConsumeRandomLengthString(300);
        QUARN_FUZZ_CHECK(buffer.put(bytes.data(), static_cast<uint32_t>(bytes.size())));
        model.insert(model.fillSize, known(bytes.data(), bytes.size()));
        break;
    }
    case 1: {
        // From the buffer itself, which may move while it grows.
        if (model.bytes.empty())
            break;
        // The source may be any allocated byte, filled or not. The skip above keeps `getSize() -
        // 1` from wrapping on an empty buffer.
        const auto from = input.ConsumeIntegralInRange<uint32_t>(0, buffer.getSize() - 1);
        const auto count = input.ConsumeIntegralInRange<uint32_t>(0, buffer.getSize() + 4);
        // Subtracting cannot wrap, as `from` is below the size. With 10 bytes, 3 from position 8
        // do not fit, and the refused call must change nothing.
        const bool fits = count <= buffer.getSize() - from;
        QUARN_FUZZ_CHECK(buffer.put(buffer.getData() + from, count) == fits);
        if (fits)
            model.insert(model.fillSize, {model.bytes.begin() + from, model.bytes.begin() + from + count});
        break;
    }
    case 2: {
        const auto value = input.ConsumeIntegral<uint16_t>();
        const bool wide = input.ConsumeBool(), front = input.ConsumeBool();
        QUARN_FUZZ_CHECK(wide ? (front ? buffer.prepend16(value) : buffer.put16(value))
                              : (front ? buffer.prepend8(static_cast<uint8_t>(value))
                                       : buffer.put8(static_cast<uint8_t>(value))));
        // For a single byte this takes the first one in memory, which is the low byte that the
        // cast above passes only where the low byte is stored first.
        model.insert(front ? 0 : model.fillSize, known(&value, wide ? 2 : 1));
        break;
    }
    case 3: {
        const std::string text = input.ConsumeRandomLengthString(40);
        const bool front = input.ConsumeBool();
        const size_t length = std::strlen(text.c_str());
        const bool added = front ? buffer.prependText8(text.c_str()) : buffer.putText8(text.c_str());
        // An empty text is a success at the end but a refusal at the front. The terminator is not
        // added in either case.
        QUARN_FUZZ_CHECK(added == (!front || length > 0));
        if (added)
            model.insert(front ? 0 : model.fillSize, known(text.data(), length));
        break;
    }
    case 4: {
        const auto position = input.ConsumeIntegralInRange<uint32_t>(0, model.fillSize + 4);
        const auto count = input.ConsumeIntegralInRange<int32_t>(0, 300);
        QUARN_FUZZ_CHECK(buffer.insertSpace(position, count));
        const uint32_t at = std::min(position, model.fillSize);
        std::vector<int16_t> gap(count, kUnknown);
        if (position >= model.fillSize) // Nothing moves: the gap holds what stood there.
            for (int32_t index = 0; index < count && at + index < model.bytes.size(); ++index)
                gap[index] = model.bytes[at + index];
        model.insert(at, gap);
        break;
    }
    case 5: {
        const auto position = input.ConsumeIntegralInRange<uint32_t>(0, model.fillSize + 4);
        const auto removed = input.ConsumeIntegralInRange<uint32_t>(1, model.fillSize + 4);
        // Removing everything that is filled is refused, hence the strict comparison. With 10
        // filled and 4 to remove, position 6 is the last one possible.
        const bool possible = removed < model.fillSize && position <= model.fillSize - removed;
        QUARN_FUZZ_CHECK(buffer.insertSpace(position, -static_cast<int32_t>(removed)) == possible);
        if (possible) {
            const uint32_t fill = model.fillSize - removed;
            std::copy(model.bytes.begin() + position + removed, model.bytes.begin() + model.fillSize,
                      model.bytes.begin() + position);
            // Only the fill size drops. The allocation stays, and the bytes behind the new end
            // must keep their old values.
            model.fillSize = fill;
        }
        break;
    }
    case 6: {
        const auto count = input.ConsumeIntegralInRange<uint32_t>(0, 300);
        std::vector<uint8_t> out(count + 1, 0xA5);
        // Reading starts at the fill size and moves it on, as a cursor would. With 10 allocated
        // and 6 filled, asking for 8 gives 4 and leaves the fill size at 10.
        const uint32_t expected =
            std::min<uint32_t>(count, static_cast<uint32_t>(model.bytes.size()) - model.fillSize);
        QUARN_FUZZ_CHECK(buffer.get(out.data(), count) == expected);
        for (uint32_t index = 0; index < expected; ++index)
            QUARN_FUZZ_CHECK(model.bytes[model.fillSize + index] == kUnknown ||
                             out[index] == model.bytes[model.fillSize + index]);
        // The marker right behind the last byte read must be untouched, so `get` wrote no more
        // than it reported.
        QUARN_FUZZ_CHECK(out[expected] == 0xA5);
        model.fillSize += expected;
        break;
    }
    case 7: {
        const auto size = static_cast<uint32_t>(model.bytes.size());
        const auto from = input.ConsumeIntegralInRange<uint32_t>(0, size + 2);
        const auto to = input.ConsumeIntegralInRange<uint32_t>(0, size + 300);
        const auto count = input.ConsumeIntegralInRange<uint32_t>(0, size + 2);
        const bool possible = count > 0 && uint64_t{from} + count <= size;
        QUARN_FUZZ_CHECK(buffer.copyWithin(from, to, count) == possible);
        if (possible) {
            // Taken out before the resize and the write, since source and target can overlap.
            const std::vector<int16_t> copied(model.bytes.begin() + from, model.bytes.begin() + from + count);
            // Grows to the exact end, without rounding to the step: 4 bytes to position 12 of a
            // 10-byte buffer make 16, with bytes 10 and 11 unknown. The fill size stays.
            if (to + count > size)
                model.setSize(to + count);
            std::copy(copied.begin(), copied.end(), model.bytes.begin() + to);
        }
        break;
    }
    case 8: {
        const auto size = static_cast<int32_t>(model.bytes.size());
        // Amounts around the buffer's size test the edges, and arbitrary ones go as far as the
        // int32_t limits.
        const int32_t amount = input.ConsumeBool() ? input.ConsumeIntegralInRange(-size - 2, size + 2)
                                                   : input.ConsumeIntegral<int32_t>();
        const auto fill = input.ConsumeIntegral<uint8_t>();
        buffer.shift(amount, fill);
        std::vector<int16_t> shifted(model.bytes.size(), fill);
        // A positive amount moves bytes to higher positions: 1 2 3 4 shifted by 1 becomes fill 1 2
        // 3. The 64-bit difference keeps an amount of INT32_MIN from overflowing.
        for (int64_t index = 0; index < size; ++index)
            if (index - int64_t{amount} >= 0 && index - int64_t{amount} < size)
                shifted[index] = model.bytes[index - amount];
        model.bytes = shifted;
        break;
    }
    case 9: {
        const auto size = input.ConsumeIntegralInRange<uint32_t>(0, 5000);
        QUARN_FUZZ_CHECK(buffer.setSize(size));
        model.setSize(size);
        break;
    }
    case 10: {
        const auto size = input.ConsumeIntegralInRange<uint32_t>(0, 5000);
        QUARN_FUZZ_CHECK(buffer.grow(size));
        // Unlike `setSize`, this only enlarges and rounds up to the step; a smaller size changes
        // nothing.
        model.makeRoom(size);
        break;
    }
    case 11:
        QUARN_FUZZ_CHECK(buffer.compact());
        model.setSize(model.fillSize);
        break;
    case 12: {
        const std::string text = input.ConsumeRandomLengthString(80);
        const std::string digits = text.c_str();
        const bool even = !digits.empty() && digits.size() % 2 == 0;
        // An even length resizes the buffer before any digit is judged, so a text that then fails
        // has still changed the size. An empty or odd one leaves it alone.
        bool valid = even;
        if (even)
            model.setSize(static_cast<uint32_t>(digits.size() / 2));
        for (size_t index = 0; valid && index < digits.size(); index += 2) {
            const auto value = [](char digit) {
                // The digit test comes first because `std::stoi` throws on anything else.
                return std::isxdigit(static_cast<unsigned char>(digit))
                           ? std::stoi(std::string(1, digit), nullptr, 16)
                           : -1;
            };
            // The first bad pair ends the loop, but the pairs before it stay stored: "12G4" leaves
            // two bytes, the first 0x12, and a fill size of 0.
            valid = value(digits[index]) >= 0 && value(digits[index + 1]) >= 0;
            if (valid)
                model.bytes[index / 2] =
                    static_cast<int16_t>(value(digits[index]) * 16 + value(digits[index + 1]));
        }
        QUARN_FUZZ_CHECK(buffer.fromHexString(digits.c_str()) == valid);
        model.fillSize = valid ? static_cast<uint32_t>(model.bytes.size()) : 0;
        break;
    }
    case 13: {
        FString hex;
        QUARN_FUZZ_CHECK(buffer.toHexString(hex) == !model.bytes.empty());
        if (model.bytes.empty())
            break;
        // The text covers every allocated byte, not just the filled ones.
        QUARN_FUZZ_CHECK(!hex.isWide() && hex.length() == 2 * model.bytes.size());
        for (size_t index = 0; index < model.bytes.size(); ++index) {
            char expected[3];
            // The mask keeps an unknown byte to two digits, so it fits `expected`; its comparison
            // is then skipped.
            std::snprintf(expected, sizeof expected, "%02X", model.bytes[index] & 0xFF);
            QUARN_FUZZ_CHECK(model.bytes[index] == kUnknown || hex.view8().substr(2 * index, 2) == expected);
        }
        break;
    }
    case 14: {
        // The result depends on each filled byte, so with an unknown one among them there is
        // nothing to predict.
        if (!model.filledBytesKnown())
            break;
        // An empty text has no conversion: it fails, and keeps the terminator that it may have gained.
        const bool empty = model.fillSize > 0 && model.bytes[0] == 0;
        QUARN_FUZZ_CHECK(buffer.toWideString(kAnsiCodePage) == !empty);
        if (empty && model.bytes[model.fillSize - 1] != 0)
            model.insert(model.fillSize, {0});
        // With nothing filled the call succeeds and changes nothing.
        if (model.fillSize == 0 || empty)
            break;
        std::u16string text;
        for (uint32_t index = 0; index < model.fillSize && model.bytes[index] != 0; ++index)
            text.push_back(fromAnsi(static_cast<uint8_t>(model.bytes[index])));
        const uint32_t filled = model.fillSize + (model.bytes[model.fillSize - 1] != 0);
        // The next line replaces the bytes, so what lasts from this call is a zero step turning
        // into the default.
        model.makeRoom(filled);
        model.bytes.assign(2 * uint64_t{filled}, kUnknown);
        // Runs one past the text to write the terminator, which the fill size leaves out. "AB"
        // without a terminator counts as 3 bytes, giving 6 allocated, 4 filled and a zero unit at
        // bytes 4 and 5.
        for (size_t index = 0; index <= text.size(); ++index) {
            const char16_t unit = index < text.size() ? text[index] : 0;
            model.bytes[2 * index] = unit & 0xFF;
            model.bytes[2 * index + 1] = unit >> 8;
        }
        model.fillSize = static_cast<uint32_t>(2 * text.size());
        break;
    }
    case 15: {
        if (!model.filledBytesKnown())
            break;
        // An odd number of bytes cannot be whole 16-bit units, so the conversion is refused and
        // nothing changes.
        const bool whole = model.fillSize % 2 == 0;
        QUARN_FUZZ_CHECK(buffer.toMultiByteString(kAnsiCodePage) == whole);
        if (!whole || model.fillSize == 0)
            break;
        std::string text;
        for (uint32_t index = 0; index < model.fillSize; index += 2) {
            const auto unit = static_cast<char16_t>(model.bytes[index] | model.bytes[index + 1] << 8);
            if (unit == 0)
                break;
            char byte = '?';
            // Searches the table backwards through all 256 bytes. At most one matches, and a unit
            // without a match stays '?'.
            for (int candidate = 0; candidate < 256; ++candidate)
                if (fromAnsi(static_cast<uint8_t>(candidate)) == unit)
                    byte = static_cast<char>(candidate);
            text.push_back(byte);
        }
        // The fill size is even and at least 2 here, so both indexes are valid.
        const bool terminated = model.bytes[model.fillSize - 2] == 0 && model.bytes[model.fillSize - 1] == 0;
        const uint32_t filled = model.fillSize + (terminated ? 0 : 2);
        model.makeRoom(filled);
        // The allocation keeps the size of the wide text with its terminator, though the result
        // needs less: "AB" in 4 bytes gives 6 allocated and 2 filled.
        model.bytes.assign(filled, kUnknown);
        for (size_t index = 0; index < text.size(); ++index)
            model.bytes[index] = static_cast<uint8_t>(text[index]);
        model.bytes[text.size()] = 0;
        model.fillSize = static_cast<uint32_t>(text.size());
        break;
    }
    case 16: {
        // A copy is the same, and taking it leaves the copy empty with its step.
        FMemoryBuffer copy(buffer);
        QUARN_FUZZ_CHECK(copy.equals(buffer));
        checkSame(copy, model);
        // The copy gives back the same content, so the model needs no change.
        buffer.take(copy);
        QUARN_FUZZ_CHECK(copy.getSize() == 0 && copy.getFillSize() == 0 && !copy.getData());
        break;
    }
    default: {
        // Zero is a legal step, and it stays zero until an operation has to grow the buffer.
        const uint32_t step = input.ConsumeBool() ? 0 : input.ConsumeIntegralInRange<uint32_t>(1, 64);
        buffer.setGrowDelta(step);
        model.growDelta = step;
        break;
    }
    }
}

} // namespace
} // namespace Kestrova::Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Kestrova::Fuzz;
    Input input(data, size);
    Kestrova::FMemoryBuffer buffer;
    Model model;
    // Ends when the input is used up, or after 64 steps. The buffer and model live through all of
    // them, so each operation meets the state that earlier ones left.
    for (int steps = 0; steps < 64 && input.remaining_bytes() > 0; ++steps) {
        step(input, buffer, model);
        // Comparing after every step stops the run at the operation that first made the two
        // differ.
        checkSame(buffer, model);
    }
    return 0;
}
