/*
 * Checks how FStringView compares, searches, scans and copies texts held in 8-bit or 16-bit units.
 * The fixture turns a narrow literal into a view over a block that it owns; a() makes the subject
 * and b() the argument, each in the width that one test parameter selects. An expectation written
 * without regard to width must therefore hold for all four pairings. Where the widths may differ,
 * the expected value asks isWide().
 */
#include "base/text/holds.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace Kestrova {
namespace {

using namespace std::literals;

constexpr CompareMode kExact = CompareMode::caseSensitive;
constexpr CompareMode kAnyCase = CompareMode::ignoreCase;

/// Every test runs for each pairing of widths, on views whose blocks end where their texts do.
class StringView : public testing::TestWithParam<std::tuple<bool, bool>> {
protected:
    FStringView a(const char* text) { return viewOf(text, std::get<0>(GetParam())); }
    FStringView b(const char* text) { return viewOf(text, std::get<1>(GetParam())); }

private:
    FStringView viewOf(const char* text, bool wide) {
        // The temporary FString lives until the end of this statement, so keep has to copy its
        // 16-bit text before then.
        return wide ? keep(wideBlocks, std::u16string_view(FString(text).text16()))
                    : keep(narrowBlocks, std::string_view(text));
    }

    template <class Unit>
    static FStringView keep(std::vector<std::vector<Unit>>& blocks, std::basic_string_view<Unit> text) {
        // The block has no terminator, so a method that reads one unit too many leaves the
        // allocation. Growing the outer vector moves the inner ones, which keep their buffers, so
        // earlier views stay valid.
        return {blocks.emplace_back(text.begin(), text.end()).data(), static_cast<int32_t>(text.size())};
    }

    std::vector<std::vector<char>> narrowBlocks;
    std::vector<std::vector<char16_t>> wideBlocks;
};
INSTANTIATE_TEST_SUITE_P(Widths, StringView, testing::Combine(testing::Bool(), testing::Bool()));

TEST_P(StringView, Compares) {
    // An n of -1 sets no limit and 0 compares nothing. Differing units answer their difference, as
    // 0xE9 - 'a' = 233 - 97 = 136; a text that ends first answers -1, its longer partner 1.
    // Ignoring case lowers ASCII letters alone: '_' with 'A' gives 95 - 97 = -2, and 0xC9 with
    // 0xE9 stays 201 - 233 = -32. An index past the end leaves nothing to compare, yet a non-empty
    // text still answers 1 against an empty one. The mode 7 ignores case.
    const struct {
        const char* text;
        uint32_t index;
        const char* other;
        int32_t n;
        CompareMode mode;
        int32_t expected;
    } cases[] = {{"", 0, "", -1, kExact, 0},
                 {"", 0, "a", -1, kExact, -1},
                 {"a", 5, "", -1, kExact, 1},
                 {"a", 0, "b", 0, kExact, 0},
                 {"ab", 0, "abc", -1, kExact, -1},
                 {"abc", 0, "ab", 9, kExact, 1},
                 {"abc", 0, "abx", 2, kExact, 0},
                 {"ad", 0, "ab", -1, kExact, 2},
                 {"\xE9", 0, "a", -1, kExact, 136},
                 {"ABC", 0, "abc", -1, CompareMode{7}, 0},
                 {"\xC9", 0, "\xE9", -1, kAnyCase, -32},
                 {"_", 0, "A", -1, kAnyCase, -2},
                 {"driver.DLL", 7, "dll", -1, kAnyCase, 0},
                 {"driver.DLL", 20, "dll", -1, kAnyCase, -1}};
    for (const auto& [text, index, other, n, mode, expected] : cases)
        EXPECT_EQ(a(text).compareAt(index, b(other), n, mode), expected) << text << " with " << other;
    EXPECT_EQ(a("ab").compare(b("AB"), kAnyCase), 0);
    EXPECT_EQ(a("abc").compareN(b("abd"), 2), 0);
}

TEST_P(StringView, OrdersNumbersByValue) {
    // Digit runs compare by value, so x9 precedes x10. At equal value fewer leading zeros come
    // first, which outweighs what follows the run: x2a stands before x02.
    const std::array sorted = {"",    "X9",  "a",  "a0",  "a00",  "a1", "x2",
                               "x2a", "x02", "x9", "x10", "x010", "x11"};
    for (size_t i = 0; i < sorted.size(); ++i) {
        for (size_t k = 0; k < sorted.size(); ++k) {
            const int32_t order = a(sorted[i]).naturalCompare(b(sorted[k]));
            // Just the sign is fixed. The full square of pairs also checks that swapped operands
            // answer opposite signs.
            EXPECT_TRUE((order <=> 0) == (i <=> k)) << sorted[i] << " with " << sorted[k];
        }
    }
    EXPECT_EQ(a("X1").naturalCompare(b("x1"), kAnyCase), 0);
    EXPECT_EQ(FStringView::naturalCompare8(nullptr, ""), -1);
    // False has to ignore case here: compared exactly, 'x' at 0x78 lies above 'X' at 0x58 and the
    // result would be positive.
    EXPECT_LT(FStringView::naturalCompare16(u"x9", u"X10", false), 0);
}

TEST_P(StringView, TestsItsEndsAndFindsTheFirstDifference) {
    // Texts without a difference answer -1, and a prefix differs from the longer text at its own
    // length, 2 for ab and abc. An empty text starts and ends another empty text, but not "a". For
    // 0xE9 and 0xC9 firstDifference sees one letter in two cases, while startsWith and endsWith do
    // not.
    const struct {
        const char* text;
        const char* other;
        CompareMode mode;
        bool starts, ends;
        int32_t difference;
    } cases[] = {{"", "", kExact, true, true, -1},
                 {"a", "", kExact, false, false, 0},
                 {"abc", "ab", kExact, true, false, 2},
                 {"ab", "abc", kExact, false, false, 2},
                 {"abc", "BC", kAnyCase, false, true, 0},
                 {"abc", "abC", kExact, false, false, 2},
                 {"\xE9", "\xC9", kAnyCase, false, false, -1}};
    for (const auto& [text, other, mode, starts, ends, difference] : cases) {
        SCOPED_TRACE(text + " with "s + other);
        EXPECT_EQ(a(text).startsWith(b(other), mode), starts);
        EXPECT_EQ(a(text).endsWith(b(other), mode), ends);
        EXPECT_EQ(a(text).firstDifference(b(other), mode), difference);
    }
}

TEST_P(StringView, FindsTexts) {
    const FStringView text = a("a.abc.abc");
    // A negative start means the beginning for find and the end for findLast. The last argument
    // bounds where a match may begin: 2 admits the one at 2, and 1 does not.
    EXPECT_EQ(text.find(-5, b("abc"), -1, kExact, 2), 2);
    EXPECT_EQ(text.find(0, b("abc"), -1, kExact, 1), -1);
    // Two units of ABX count, so AB is sought from 3 on and found at 6.
    EXPECT_EQ(text.find(3, b("ABX"), 2, kAnyCase), 6);
    EXPECT_EQ(text.find(3, b("abcd")), -1);
    EXPECT_EQ(text.findLast(-1, b("abc")), 6);
    EXPECT_EQ(text.findLast(5, b("abc")), 2);
    EXPECT_EQ(text.findLast(99, b("a.")), 0);
    EXPECT_TRUE(text.contains(b("c.a")));
    EXPECT_FALSE(text.contains(b("")));
}

TEST_P(StringView, FindsAndCountsCharacters) {
    const FStringView text = a("a.\xC9.\xE9?");
    EXPECT_EQ(text.findNext8(2, '.'), 3);
    // The bound is an index and not a distance, since two units from index 2 would include the dot
    // at 3.
    EXPECT_EQ(text.findNext8(2, '.', kExact, 2), -1);
    EXPECT_EQ(text.findNext16(0, u'é', kAnyCase), 2);
    EXPECT_EQ(text.findLast16(-1, '.'), 3);
    EXPECT_EQ(text.findLast8(2, '.'), 1);
    EXPECT_EQ(text.findLast16(-1, u'中'), -1);
    // A search for 0 finds the end of a non-empty text, here 6. The 8-bit search does so in narrow
    // text alone.
    EXPECT_EQ(text.findLast16(99, 0), 6);
    EXPECT_EQ(text.findLast8(-1, 0), text.isWide() ? -1 : 6);
    EXPECT_EQ(a("").findLast16(-1, 0), -1);
    EXPECT_EQ(text.count8('\xE9', 0, kAnyCase), 2);
    EXPECT_EQ(text.count16('.', 2), 1);
    // The character has no 8-bit form, so narrow text answers -1, where wide text answers an
    // ordinary count of 0.
    EXPECT_EQ(text.count16(u'中'), text.isWide() ? 0 : -1);
    EXPECT_TRUE(text.charAtEquals16(4, u'é') && text.charAtEquals8(6, 0));
    // Index 5 holds a question mark, which would match if the wide character were converted with
    // that as its substitute.
    EXPECT_FALSE(text.charAtEquals16(5, u'中') || text.charAtEquals8(0, 0) || text.charAtEquals8(6, 'a'));
}

TEST_P(StringView, ScansIntegers) {
    // With scanToEnd the scan passes over other text to reach a number; without it, blanks and a
    // sign may precede the digits, but letters may not. Values out of range stop at the nearest
    // limit.
    const struct {
        const char* text;
        uint32_t index;
        bool scanToEnd;
        std::optional<int64_t> expected;
    } cases[] = {{"abc42", 0, true, 42},
                 {"abc42", 0, false, {}},
                 {"abc42", 4, false, 2},
                 {"42", 2, true, {}},
                 {" \t-7x", 0, false, -7},
                 {"+-", 0, true, {}},
                 {"-9223372036854775808", 0, false, INT64_MIN},
                 {"99999999999999999999", 0, false, INT64_MAX}};
    for (const auto& [text, index, scanToEnd, expected] : cases) {
        // Still -1 after a failed scan, which shows that failure leaves the output alone.
        int64_t value = -1;
        EXPECT_EQ(a(text).scanInt64(&value, index, scanToEnd), expected.has_value()) << text;
        EXPECT_EQ(value, expected.value_or(-1)) << text;
    }

    int32_t low = 0;
    uint32_t wrapped = 0;
    uint64_t large = 0;
    uint8_t byte = 0;
    // Narrower results keep the low bits and do not saturate: 4294967298 is 2^32 + 2 and gives 2,
    // just as 0x1FE gives the byte 0xFE below.
    EXPECT_TRUE(a("4294967298").scanInt32(&low) && low == 2);
    EXPECT_TRUE(a("-1").scanUInt32(&wrapped) && wrapped == UINT32_MAX);
    EXPECT_TRUE(FStringView::scanUInt64(u"中18446744073709551614", &large) && large == UINT64_MAX - 1);
    EXPECT_TRUE(a("#0x1Fe").scanHex(&byte) && byte == 0xFE);
    EXPECT_FALSE(FStringView::scanHex(static_cast<const char*>(nullptr), &byte));
}

TEST_P(StringView, ScansUnsignedNumbersThatSaturateAsLargestWhateverTheirSign) {
    // 2^64 does not fit and becomes UINT64_MAX under either sign; negating that afterwards would
    // give 1. 2^64 - 1 does fit, so its negative wraps to 1.
    const struct {
        const char* text;
        uint64_t expected;
    } cases[] = {{"18446744073709551616", UINT64_MAX},
                 {"-18446744073709551616", UINT64_MAX},
                 {"-18446744073709551615", 1},
                 {"-2", UINT64_MAX - 1}};
    for (const auto& [text, expected] : cases) {
        uint64_t value = 0;
        EXPECT_TRUE(a(text).scanUInt64(&value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    uint8_t byte = 0;
    EXPECT_TRUE(a("-0x1FFFFFFFFFFFFFFFF").scanHex(&byte) && byte == 0xFF);
    EXPECT_TRUE(a("-0x1FF").scanHex(&byte) && byte == 0x01);
}

TEST_P(StringView, ScansFloats) {
    // A comma serves as decimal point once, so 1,5,7 stops at 1.5. An exponent without digits is
    // dropped, and one out of range gives infinity or 0 and still succeeds.
    const struct {
        const char* text;
        double expected;
    } cases[] = {{"3,25", 3.25}, {"1,5,7", 1.5},      {"at -.5e1 dB", -5},    {"+0x1.8p1", 3},
                 {"1e", 1},      {"-inf", -HUGE_VAL}, {"0.01e999", HUGE_VAL}, {"100e-999", 0}};
    for (const auto& [text, expected] : cases) {
        double value = -1;
        EXPECT_TRUE(a(text).scanFloat(&value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    double value = 0;
    // Index 3 is the blank before 3,5, which is skipped even though scanning on is switched off.
    EXPECT_TRUE(a("1,2 3,5").scanFloat(&value, 3, false) && value == 3.5);
    EXPECT_FALSE(a("--1").scanFloat(&value, 0, false));
}

TEST_P(StringView, ReadsATrailingNumber) {
    // The argument limits the digits. The run 007 begins at 5 and has three, so a limit of 2
    // answers -1 and not the start of a shorter tail.
    EXPECT_EQ(a("track007").getTrailingNumberIndex(3), 5);
    EXPECT_EQ(a("track007").getTrailingNumberIndex(2), -1);
    EXPECT_EQ(a("12").getTrailingNumberIndex(), 0);
    EXPECT_EQ(a("1-010").getTrailingNumber(-1), 10);
    EXPECT_EQ(a("1a").getTrailingNumber(-1), -1);
}

TEST_P(StringView, CopiesOut) {
    const FStringView text = a("ab\xE9\x80");
    FString piece;
    EXPECT_TRUE(text.extract(piece, 1, 2));
    // Index 4 is the length, so nothing can be extracted, and piece keeps what the call before
    // gave it.
    EXPECT_FALSE(text.extract(piece, 4));
    EXPECT_TRUE(holds(piece, a("b\xE9")));

    char bytes[3];
    char16_t units[3];
    EXPECT_EQ(text.copyTo8(bytes, 1, 2), 2);
    EXPECT_STREQ(bytes, "b\xE9");
    // A request for 9 is cut to the 2 characters left, and the count excludes the terminator,
    // which fills the third unit.
    EXPECT_EQ(text.copyTo16(units, 2, 9), 2);
    EXPECT_EQ(units, u"é€"sv);
    EXPECT_EQ(text.copyTo16(units, 9), 0);
    EXPECT_EQ(units[0], 0);

    // Room for a length byte, 255 characters and one guard byte. A short text gets a 0 after it; a
    // text of 300 is cut to 255 without one, so the guard at index 256 must survive.
    std::string pascal(257, '#');
    a("ab").toPascal(reinterpret_cast<uint8_t*>(pascal.data()));
    EXPECT_EQ(pascal.substr(0, 5), "\2ab\0#"sv);
    a(std::string(300, 'x').c_str()).toPascal(reinterpret_cast<uint8_t*>(pascal.data()));
    EXPECT_EQ(pascal, '\xFF' + std::string(255, 'x') + '#');
}

TEST_P(StringView, ClassifiesCharacters) {
    EXPECT_TRUE(a("").isAscii() && a("a\x7F").isAscii() && a("a1").isDigitAt(1));
    EXPECT_FALSE(a("a\x80").isAscii() || a("a1").isDigitAt(0) || a("a1").isDigitAt(2));
    // The same letter counts as normalized in wide text but not in narrow text.
    EXPECT_EQ(a("\xE9").isNormalized(), a("").isWide());
    EXPECT_FALSE(FStringView(u"e\u0301").isNormalized());
    // A character without case, such as 1, counts as lower case.
    EXPECT_TRUE(FStringView::isLower8('1') && FStringView::isUpper8('\xC9') && FStringView::isLower16(u'ω'));
    EXPECT_FALSE(FStringView::isLower8('A') || FStringView::isUpper16(u'ω'));
}

} // namespace
} // namespace Kestrova
