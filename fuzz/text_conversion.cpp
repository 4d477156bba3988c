// Text between the two widths, with explicit lengths: the platform's conversions and the strings built on
// them, against plain decoders of Windows-1252 and UTF-8 and a plain encoder of UTF-8.
#include "fuzz_support.h"

#include "base/text/string.h"
#include "platform/text.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace Kestrova::Fuzz {
namespace {

/// Windows-1252 from 0x80 to 0x9F; the five bytes that it leaves out stand for themselves.
constexpr char16_t kWindows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Cannot fail: each byte gives exactly one unit, so the result is as long as the input and zeros
// pass through.
std::u16string fromWindows1252(std::string_view bytes) {
    std::u16string text;
    for (const char byte : bytes) {
        // Where `char` is signed, 0x80 would read as -128 and miss the table; the cast keeps
        // values in 0 to 255.
        const auto value = static_cast<uint8_t>(byte);
        text.push_back(value >= 0x80 && value < 0xA0 ? kWindows1252High[value - 0x80] : value);
    }
    return text;
}

// Works unit by unit, so a surrogate pair comes out as two question marks, and the result has as
// many bytes as the input has units.
std::string toWindows1252(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
        char byte = '?';
        if (unit < 0x80 || (unit >= 0xA0 && unit < 0x100))
            byte = static_cast<char>(unit);
        // Finds the bytes from 0x80 to 0x9F by position: U+20AC at index 0 gives 0x80. U+0081 is
        // found at index 1 and stays 0x81, while U+0080 is not in the table and stays '?'.
        for (int index = 0; index < 32; ++index)
            if (kWindows1252High[index] == unit)
                byte = static_cast<char>(0x80 + index);
        bytes.push_back(byte);
    }
    return bytes;
}

/// Strict UTF-8: shortest forms only, no surrogates, nothing beyond U+10FFFF.
std::optional<std::u16string> fromUtf8(std::string_view bytes) {
    std::u16string text;
    for (size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<uint8_t>(bytes[at]);
        int trail;
        char32_t point, smallest;
        // `smallest` is the least code point that needs this many bytes. A stray trail byte (0x80
        // to 0xBF) or a lead from 0xF8 up matches no branch and fails the whole text.
        if (lead < 0x80) {
            trail = 0, point = lead, smallest = 0;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            trail = 1, point = lead & 0x1F, smallest = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            trail = 2, point = lead & 0x0F, smallest = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            trail = 3, point = lead & 0x07, smallest = 0x10000;
        } else {
            return std::nullopt;
        }
        // `at + trail` is the index of the last byte of the sequence. Testing it first keeps the
        // loop below from reading past the end: E2 82 alone has 0 + 2 >= 2 and is refused.
        if (at + trail >= bytes.size())
            return std::nullopt;
        for (int index = 1; index <= trail; ++index) {
            const auto byte = static_cast<uint8_t>(bytes[at + index]);
            if ((byte & 0xC0) != 0x80)
                return std::nullopt;
            // Each trail byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            point = point << 6 | (byte & 0x3F);
        }
        // C0 80 decodes to 0, below its `smallest` of 0x80, and is refused here; ED A0 80 would
        // give the surrogate 0xD800.
        if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point < 0xE000))
            return std::nullopt;
        // U+1F600 leaves 0xF600 after the subtraction, which splits into 0xD83D and 0xDE00.
        if (point >= 0x10000) {
            text.push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(point));
        }
        at += trail + 1;
    }
    return text;
}

/// Half a surrogate pair becomes U+FFFD.
std::string toUtf8(std::u16string_view text) {
    std::string bytes;
    for (size_t at = 0; at < text.size(); ++at) {
        char32_t point = text[at];
        // Only a whole pair consumes two units, through the `++at` inside the sum. A lone half
        // consumes one, so the unit after it is still encoded on its own.
        if (point >= 0xD800 && point < 0xDC00 && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
            text[at + 1] < 0xE000)
            point = 0x10000 + ((point - 0xD800) << 10) + (text[++at] - 0xDC00);
        else if (point >= 0xD800 && point < 0xE000)
            point = 0xFFFD;
        if (point < 0x80) {
            bytes.push_back(static_cast<char>(point));
        } else if (point < 0x800) {
            // U+00E9 becomes C3 A9: the top bits 0x3 go in the lead, the low six, 0x29, in the
            // trail byte.
            bytes.push_back(static_cast<char>(0xC0 | point >> 6));
            bytes.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            bytes.push_back(static_cast<char>(0xE0 | point >> 12));
            bytes.push_back(static_cast<char>(0x80 | (point >> 6 & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else {
            bytes.push_back(static_cast<char>(0xF0 | point >> 18));
            bytes.push_back(static_cast<char>(0x80 | (point >> 12 & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (point >> 6 & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
    }
    return bytes;
}

// Only UTF-8 can come back empty-handed; any other code page is taken as Windows-1252, which
// decodes every byte.
std::optional<std::u16string> decode(uint32_t codePage, std::string_view bytes) {
    return codePage == Platform::kUtf8CodePage ? fromUtf8(bytes) : fromWindows1252(bytes);
}

std::string encode(uint32_t codePage, std::u16string_view text) {
    return codePage == Platform::kUtf8CodePage ? toUtf8(text) : toWindows1252(text);
}

/// A conversion of the platform into room of every interesting size: none, too little, just enough.
template <class Unit, class Convert, class Expected>
void checkInRooms(Convert convert, const std::optional<Expected>& expected, size_t shortfall) {
    // An empty span asks for the size needed. Zero is the expected answer both for malformed input
    // and for empty text.
    const size_t measured = convert(std::span<Unit>());
    QUARN_FUZZ_CHECK(measured == (expected ? expected->size() : 0));
    if (!expected || expected->empty())
        return;
    std::vector<Unit> room(expected->size());
    QUARN_FUZZ_CHECK(convert(std::span(room)) == expected->size());
    QUARN_FUZZ_CHECK(Expected(room.begin(), room.end()) == *expected);
    // With one unit expected, a smaller room would be empty and ask for the size again; the clamp
    // would also have an upper bound below its lower one.
    if (expected->size() > 1) {
        // The clamp keeps the room short by at least one unit but never empty: for 5 units, a
        // shortfall of 0 leaves room for 4 and one of 8 leaves room for 1.
        std::vector<Unit> tooSmall(expected->size() - std::clamp<size_t>(shortfall, 1, expected->size() - 1));
        QUARN_FUZZ_CHECK(convert(std::span(tooSmall)) == 0);
    }
}

// The two directions use unrelated inputs. Narrowing is always expected to succeed, since `encode`
// has a replacement for whatever it cannot express.
void checkPlatform(uint32_t codePage, std::string_view bytes, std::u16string_view units, size_t shortfall) {
    checkInRooms<char16_t>([&](auto out) { return Platform::multiByteToWide(codePage, bytes, out); },
                           decode(codePage, bytes), shortfall);
    checkInRooms<char>([&](auto out) { return Platform::wideToMultiByte(codePage, units, out); },
                       std::optional(encode(codePage, units)), shortfall);
}

void checkStrings(uint32_t codePage, const std::string& bytes, int32_t n, bool isTerminated) {
    // Exactly `n` units, zeros and all, or those before the first zero.
    const size_t count = std::min<size_t>(n < 0 ? SIZE_MAX : n, bytes.size());
    const std::string exact = bytes.substr(0, count);
    // Built from a C string, so it ends at the first zero: with bytes `ab\0cd` and `n` = 4,
    // `exact` holds `ab\0c` and `head` holds `ab`.
    const std::string head = exact.c_str();
    FString narrow(bytes.c_str(), static_cast<int32_t>(count), isTerminated);
    QUARN_FUZZ_CHECK(!narrow.isWide());
    QUARN_FUZZ_CHECK(narrow.view8() == (isTerminated ? head : exact));
    // Recounts up to the first zero, so from here both kinds of construction must agree.
    narrow.updateLength();
    QUARN_FUZZ_CHECK(narrow.view8() == head);

    // In place, and back.
    const auto wide = decode(codePage, head);
    FString converted(head.c_str());
    QUARN_FUZZ_CHECK(converted.toWideString(head.c_str(), static_cast<int32_t>(head.size()), codePage) ==
                     wide.has_value());
    // A refused conversion must leave the narrow text as it was; without a wide text the remaining
    // checks have nothing to compare.
    if (!wide) {
        QUARN_FUZZ_CHECK(!converted.isWide() && converted.view8() == head);
        return;
    }
    QUARN_FUZZ_CHECK(converted.isWide() && converted.view16() == *wide);
    QUARN_FUZZ_CHECK(converted.toMultiByte(codePage));
    QUARN_FUZZ_CHECK(!converted.isWide() && converted.view8() == encode(codePage, *wide));

    // Into a caller's room, with the terminator counted.
    std::vector<char16_t> room(wide->size() + 1, u'\xFFFF');
    const int32_t units =
        FString::multiByteToWide(room.data(), head.c_str(), static_cast<int32_t>(room.size()), codePage);
    // The count includes the terminator, so `ab` gives 3. Empty text gives 0, yet the next check
    // still expects a terminator in the room.
    QUARN_FUZZ_CHECK(units == (head.empty() ? 0 : static_cast<int32_t>(room.size())));
    QUARN_FUZZ_CHECK(std::u16string(room.data()) == *wide);
    // A null destination of size 0 only measures, and must give the same count.
    QUARN_FUZZ_CHECK(FString::multiByteToWide(nullptr, head.c_str(), 0, codePage) == units);

    if (codePage == Platform::kUtf8CodePage) {
        // Hides the decoder of the same name inside this block; malformed text has already
        // returned above, so success is expected.
        FString fromUtf8;
        QUARN_FUZZ_CHECK(fromUtf8.fromUtf8(head.c_str()));
        QUARN_FUZZ_CHECK(fromUtf8.view16() == *wide);
    }
}

} // namespace
} // namespace Kestrova::Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Kestrova::Fuzz;
    // The order and ranges of the draws below decide what a saved input means; changing them makes
    // existing inputs test something else.
    Input input(data, size);
    const uint32_t codePage =
        input.ConsumeBool() ? Kestrova::Platform::kUtf8CodePage : Kestrova::kAnsiCodePage;
    const bool isTerminated = input.ConsumeBool();
    const auto n = input.ConsumeIntegralInRange<int32_t>(-1, 300);
    const auto shortfall = input.ConsumeIntegralInRange<size_t>(0, 8);
    const std::string bytes = input.ConsumeRandomLengthString(300);
    std::u16string units;
    while (input.remaining_bytes() >= 2)
        units.push_back(input.ConsumeIntegral<char16_t>());

    checkPlatform(codePage, bytes, units, shortfall);
    checkStrings(codePage, bytes, n, isTerminated);

    // A wide string of explicit length, zeros and all, narrows as its units before the first zero do.
    Kestrova::FString wide(units.c_str(), static_cast<int32_t>(units.size()), false);
    QUARN_FUZZ_CHECK(wide.isWide() && wide.view16() == units);
    const std::u16string head = units.c_str();
    // Expected to succeed for any units, lone surrogates included, because both encoders
    // substitute what they cannot express.
    const bool narrowed = wide.toMultiByte(codePage);
    QUARN_FUZZ_CHECK(narrowed);
    QUARN_FUZZ_CHECK(wide.view8() == encode(codePage, head));
    return 0;
}
