/*
 * Checks printf-style formatting, the printing of doubles and the counting up of trailing numbers.
 * Most formats run through the narrow and the wide function with the same arguments, so one
 * expected text covers both.
 */
#include "base/text/holds.h"

#include <cmath>
#include <string>

namespace Kestrova {
namespace {

using namespace std::literals;

// Each call starts from an empty string of the other width, so the width of the result must come
// from the format. Only the format is widened; the arguments go through unchanged.
template <class... Arguments>
void expectInBothWidths(const char* expected, const char* format, Arguments... arguments) {
    EXPECT_TRUE(holds(FString().printf8(format, arguments...), expected)) << format;
    EXPECT_TRUE(
        holds(FString("").printf16(FString(format).text16(), arguments...), FString(expected).text16()))
        << format;
}

TEST(StringFormatting, PrintsNumbers) {
    expectInBothWidths(" - 2, 100%", " - %d, %i%%", 2, 100);
    expectInBothWidths("-9223372036854775808 18446744073709551615", "%I64d %I64u", INT64_MIN, UINT64_MAX);
    expectInBothWidths("-1 4294967295 255 -1 7 8", "%I32d %u %hhu %hd %ld %zu", -1, -1, -1, 65535, 7L,
                       size_t{8});
    // A precision switches off zero padding, so "%05.3d" gives "  042", and "%.0d" prints nothing
    // for 0.
    expectInBothWidths("[   42|42   |-0042|+42| 42|  042|]", "[%5d|%-05d|%05d|%+d|% d|%05.3d|%.0d]", 42, 42,
                       -42, 42, 42, 42, 0);
    // A negative width passed for `*` means left-aligned: -3 gives "7  ".
    expectInBothWidths("[7  |007]", "[%*d|%.*d]", -3, 7, 3, 7);
    expectInBothWidths("ff 0X00FF 0 017", "%x %#06X %#x %#o", 255, 255, 0, 15);
    expectInBothWidths("0000000000000AB0", "%p", reinterpret_cast<void*>(0xAB0));
    expectInBothWidths("0.100000 2 -001.3 3. 1.5", "%lf %.0f %06.1f %#.0f %.1Lf", 0.1, 2.5, -1.26, 3.0, 1.5L);
    expectInBothWidths("1.50e+03 1E-05 44100 1.00 1.e+02", "%.2e %G %g %#.3g %#.1g", 1500., 1e-5, 44100., 1.,
                       100.);
    expectInBothWidths("-0x1.8p+1 [ -inf] NAN", "%a [%05f] %F", -3.0, -HUGE_VAL, std::nan(""));
}

TEST(StringFormatting, TakesTextsInTheWidthOfTheFormatUnlessTold) {
    const char unterminated[] = {'a', 'b'};
    // The precision 2 keeps "%4.2hs" within the two bytes of `unterminated`, which has no zero to
    // stop at.
    expectInBothWidths("a\xE9 b\x80 c [  ab|(null)]", "%hs %ls %wc [%4.2hs|%hs]", "a\xE9", u"b€", u'c',
                       unterminated, static_cast<const char*>(nullptr));
    // `%s` and `%c` take texts in the width of the format, `%S` and `%C` in the other one. In a
    // narrow result '中' becomes '?'.
    expectEdits({
        EDIT("", s.printf16(u"%s%s\\*%c", u"C:\\", u"中", u'Ω'), u"C:\\中\\*Ω"),
        EDIT("", s.printf16(u"%S %-2C|", "a\xE9", 'b'), u"aé b |"),
        EDIT("", s.printf8("%s %S %c", "a", u"é中", 'b'), "a \xE9? b"),
        EDIT("old", s.printf16(u""), u""),
    });
}

TEST(StringFormatting, CutsLongResultsAndRefusesFaultyFormats) {
    EXPECT_TRUE(holds(FString().printf16(u"%-5000d", 1), FStringView(u"1" + std::u16string(4094, ' '))));
    EXPECT_TRUE(holds(FString().printf8("%99999999999d", 1), FStringView(std::string(4094, ' '))));
    // A sign, 309 digits, the point and 1100 decimals: the precision of 9999 is cut to 1100.
    EXPECT_EQ(FString().printf8("%#.9999f", -1e308).length(), 1 + 309 + 1 + 1100u);
    // A faulty format leaves both the old text and its width.
    for (const char* format : {"a%", "%n", "%y", "%D", "%5"})
        EXPECT_TRUE(holds(FString(u"old").printf8(format), u"old")) << format;

    char16_t buffer[4];
    // The answer leaves out the terminator: "_07" is 3 and fills the 4 units.
    EXPECT_EQ(FString::formatWide(buffer, u"%c%02u", u'_', 7), 3);
    EXPECT_EQ(buffer, u"_07"sv);
    EXPECT_EQ(FString::formatWide(buffer, u"%"), -1);
}

TEST(StringFormatting, PrintsDoublesWithoutNoise) {
    // The precision is the highest number of decimals, and trailing zeros are dropped: 99.999 with
    // 2 rounds to "100". With 0 the decimals are cut off, so -2.9 gives "-2". Asking for 20 does
    // not bring out the digits behind 0.1.
    const struct {
        int32_t precision;
        double value;
        const char* expected;
    } cases[] = {{6, 2.5, "2.5"},
                 {6, 300, "300"},
                 {0, -2.9, "-2"},
                 {2, 99.999, "100"},
                 {20, 0.1, "0.1"},
                 {20, 1234.0 / 3, "411.3333333333333"},
                 {0, 1e20, "100000000000000000000"},
                 {6, 0x1p63, "9223372036854775808"},
                 {6, -0x1p63, "-9223372036854775808"},
                 {12, 1e-8, "0.00000001"},
                 {12, -1e-8, "-0.00000001"},
                 {25, 1e-20, "0.00000000000000000001"},
                 {6, 1e-8, "0"},
                 {6, HUGE_VAL, "inf"},
                 {0, std::nan(""), "nan"}};
    for (const auto& [precision, value, expected] : cases) {
        EXPECT_TRUE(holds(FString("").fromDouble(precision, value), expected));
        EXPECT_TRUE(holds(FString().fromDouble(precision, value), FString(expected).text16()));
    }
}

TEST(StringFormatting, CountsUpATrailingNumber) {
    // The arguments are the digits, the separator, the least number and whether only to reformat.
    // "take_099" keeps its three digits as 100; with the last one set, "take7" keeps its 7 as
    // "take 007". The least number 20 wins over 7 + 1.
    expectEdits({
        EDIT("take", s.incrementTrailingNumber(2, '_'), u"take_01"),
        EDIT(u"take_099", s.incrementTrailingNumber(2, '_'), u"take_100"),
        EDIT(u"take-7", s.incrementTrailingNumber(0, 0), u"take-8"),
        EDIT(u"take7", s.incrementTrailingNumber(3, ' ', 1, true), u"take 007"),
        EDIT(u"_7", s.incrementTrailingNumber(1, '_', 20), u"20"),
        EDIT("take", EXPECT_FALSE(s.incrementTrailingNumber(33, '_')), "take"),
    });
}

} // namespace
} // namespace Kestrova
