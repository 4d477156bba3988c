/*
 * Checks code page conversion, case mapping and composition against fixed texts. `widen` and
 * `narrow` both go through `resultOf`, which measures with an empty span before it converts, so
 * each conversion also tests that the two calls agree on the length.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace Kestrova::Platform {
namespace {

using namespace std::literals;

/// Measures, then converts into exactly that room. Empty on failure.
template <class Unit, class Convert>
std::basic_string<Unit> resultOf(Convert convert) {
    std::basic_string<Unit> result(convert(std::span<Unit>()), 0);
    EXPECT_EQ(convert(std::span<Unit>(result)), result.size());
    // A single unit is left out because the shortened span would be empty, which asks for the
    // length and gives 1, not 0.
    if (result.size() > 1) {
        EXPECT_EQ(convert(std::span<Unit>(result).first(result.size() - 1)), 0u) << "too little room";
    }
    return result;
}

std::u16string widen(uint32_t codePage, std::string_view text) {
    return resultOf<char16_t>([&](auto out) { return multiByteToWide(codePage, text, out); });
}

std::string narrow(uint32_t codePage, std::u16string_view text) {
    return resultOf<char>([&](auto out) { return wideToMultiByte(codePage, text, out); });
}

TEST(Text, ConvertsBothWays) {
    const struct {
        uint32_t codePage;
        std::string_view bytes;
        std::u16string_view units;
    } cases[] = {{kAnsiCodePage, "a\0\xE9\x80\x9F\x81\xFF"sv, u"a\0é€Ÿ\x81ÿ"sv},
                 {1252, "\x8A", u"Š"},
                 {kUtf8CodePage, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80", u"\x7F\x80\x7FF\x800"},
                 {kUtf8CodePage, "\xF0\x9F\x8E\xB5\xF4\x8F\xBF\xBF", u"\U0001F3B5\U0010FFFF"}};
    for (const auto& [codePage, bytes, units] : cases) {
        EXPECT_EQ(widen(codePage, bytes), units);
        EXPECT_EQ(narrow(codePage, units), bytes);
    }
}

TEST(Text, RefusesFaultyUtf8AndUnknownCodePages) {
    // In order: a cut-off sequence, a lone continuation byte, a lead byte without one, overlong
    // forms of two and three bytes, a surrogate, a value above U+10FFFF and a five-byte form.
    for (const char* bytes : {"a\xC3", "\x80", "\xC3(", "\xC0\xAF", "\xE0\x9F\xBF", "\xED\xA0\x80",
                              "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80"})
        EXPECT_EQ(widen(kUtf8CodePage, bytes), u"") << bytes;
    EXPECT_EQ(widen(12345, "a"), u"");
    EXPECT_EQ(narrow(12345, u"a"), "");
}

TEST(Text, SubstitutesWhatACodePageCannotHold) {
    // Five characters give six question marks, because the last is a surrogate pair and each of
    // its units is replaced.
    EXPECT_EQ(narrow(kAnsiCodePage, u"Ł／中\x80\U0001F3B5"), "??????");
    EXPECT_EQ(narrow(kUtf8CodePage, u"\xD800-\xDC00"), "\xEF\xBF\xBD-\xEF\xBF\xBD");
}

TEST(Text, MapsCaseOnlyWhereItLeadsBack) {
    // Each pair is the lower form, then the upper. A letter whose counterpart leads elsewhere maps
    // to itself: ſ would become S, but S goes back to s.
    for (const char16_t* pair :
         {u"aA", u"éÉ", u"ÿŸ", u"ωΩ", u"жЖ", u"ßß", u"µµ", u"İİ", u"ıı", u"ſſ", u"11"}) {
        EXPECT_EQ(toUpper(pair[0]), pair[1]);
        EXPECT_EQ(toLower(pair[1]), pair[0]);
    }
    for (const char* pair : {"\xE9\xC9", "\xFF\x9F", "\x9A\x8A", "\x83\x83", "\xB5\xB5", "\0"}) {
        EXPECT_EQ(toUpper(pair[0]), pair[1]);
        EXPECT_EQ(toLower(pair[1]), pair[0]);
    }
}

TEST(Text, ComposesLatinLetters) {
    const auto composed = [](std::u16string_view text) {
        std::u16string result(text.size(), 0);
        result.resize(compose(text, result));
        EXPECT_EQ(compose(text, {}), result.size());
        return result;
    };
    // The last letter has its circumflex before the dot below, the reverse of canonical order, and
    // must still become one character.
    EXPECT_EQ(composed(u"Cafe\u0301 u\u0308\u0304 e\u0302\u0323"), u"Café ǖ ệ");
    EXPECT_EQ(composed(u"\u0301q\u0301"), u"\u0301q\u0301");
}

} // namespace
} // namespace Kestrova::Platform
